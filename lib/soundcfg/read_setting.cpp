/*
 * Reads the start of the settings file, cuts out its first line and compares that with the three
 * keywords.
 */
#include <array>
#include <string>

#include "pc/files.h"
#include "pc/program_state.h"
#include "soundcfg/soundcfg.h"

namespace soundcfg {

SoundCfgState state;
namespace {
const bool registered = pc::RegisterStateReset([] { state = SoundCfgState{}; });
}  // namespace

void ReadSoundSetting() {
  pc::File file = pc::OpenForReading(kConfigFile);
  std::array<uint8_t, kMaxTextLength> bytes{};
  size_t got = pc::ReadSome(file, bytes);
  pc::CloseFile(file);

  std::string text;
  // Bounded by what was read, so an empty file gives an empty text, which matches no keyword.
  for (size_t i = 0; i < got && bytes[i] != kCarriageReturn && bytes[i] != kEndOfFileMark; ++i) {
    text.push_back(static_cast<char>(bytes[i]));
  }
  // The whole text must match, case included: "speaker" leaves the device as it was.
  if (text == kSoundBlaster) state.soundDevice = kDeviceSoundBlaster;
  if (text == kSpeaker) state.soundDevice = kDeviceSpeaker;
  if (text == kOff) state.soundDevice = kDeviceNone;
}

}  // namespace soundcfg
