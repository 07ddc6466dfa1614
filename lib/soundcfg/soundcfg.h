// The sound configuration "QM.CFG": one keyword naming the music device.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/music.h"

namespace soundcfg {

constexpr const char* kConfigFile = "QM.CFG";
constexpr std::string_view kSoundBlaster = "SOUNDBLASTER";
constexpr std::string_view kSpeaker = "SPEAKER";
constexpr std::string_view kOff = "OFF";

using pc::kDeviceNone;
using pc::kDeviceSoundBlaster;
using pc::kDeviceSpeaker;

// Only the first line counts: up to a carriage return, a Ctrl-Z or the end.
constexpr char kCarriageReturn = 13;
constexpr char kEndOfFileMark = 26;
constexpr size_t kMaxTextLength = 255;

struct SoundCfgState {
  // What the reader leaves when the file names no device: no music.
  uint16_t soundDevice = kDeviceNone;
};

extern SoundCfgState state;

// Sets state.soundDevice from the keyword in "QM.CFG"; unchanged when none matches.
void ReadSoundSetting();
// Replaces "QM.CFG" with the keyword alone, no line end.
void WriteSoundSetting(std::string_view keyword);

}  // namespace soundcfg
