// QM.CFG, the sound setting: the input is the whole file. The reader must
// stop nothing (any contents are a setting or none) and must agree with the
// rule of the README: the first line, up to a carriage return, a Ctrl-Z or
// the end, at most 255 characters, matched byte for byte.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "pc/scripted_machine.h"
#include "soundcfg/soundcfg.h"

namespace {

constexpr uint16_t kUntouched = 0x4242;  // no device code: shows that the reader left the state alone

uint16_t Expected(const uint8_t* data, size_t size) {
  size_t length = 0;
  while (length < size && length < soundcfg::kMaxTextLength && data[length] != soundcfg::kCarriageReturn &&
         data[length] != soundcfg::kEndOfFileMark) {
    ++length;
  }
  std::string_view text(reinterpret_cast<const char*>(data), length);
  if (text == soundcfg::kSoundBlaster) return soundcfg::kDeviceSoundBlaster;
  if (text == soundcfg::kSpeaker) return soundcfg::kDeviceSpeaker;
  if (text == soundcfg::kOff) return soundcfg::kDeviceNone;
  return kUntouched;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::EnterPrivateDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteInput(soundcfg::kConfigFile, data, size);
  pc::ScriptedMachine pc;
  soundcfg::state.soundDevice = kUntouched;
  int code = pc.Run([] { soundcfg::ReadSoundSetting(); });
  // A file that is there and readable is never a run-time error.
  if (code != 0) fuzz_support::Violated("reading an existing QM.CFG stopped the program");
  if (!pc.console.empty()) fuzz_support::Violated("reading QM.CFG wrote to the console");
  if (soundcfg::state.soundDevice != Expected(data, size)) fuzz_support::Violated("QM.CFG read as the wrong device");
  return 0;
}
