#include "music/device_output.h"

#include <algorithm>

#include "pc/music.h"
#include "pc/pit.h"

namespace music {

namespace {

constexpr uint8_t kRest = 128;  // unsigned 8-bit zero: the DAC's and the speaker's mid level
constexpr int32_t kSampleMax = 32767;
constexpr int32_t kSampleMin = -32768;

int32_t Clip16(int32_t sample) { return std::clamp(sample, kSampleMin, kSampleMax); }

// Rounds num / den to the nearest integer, halves away from zero (den > 0).
int32_t DivRound(int64_t num, int64_t den) {
  return static_cast<int32_t>(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

}  // namespace

Device DeviceFromCode(uint16_t code) {
  switch (code) {
    case pc::kDeviceSpeaker:
      return Device::kSpeaker;
    case pc::kDeviceSoundBlaster:
      return Device::kSoundBlaster;
    default:
      return Device::kNone;
  }
}

uint8_t SoundBlasterSample(int32_t sample) {
  int32_t top = (Clip16(sample) + 128) >> 8;  // arithmetic shift: rounds to the nearest step
  return static_cast<uint8_t>(std::min(top, 127) + kRest);
}

SpeakerLevels SpeakerLevelsFor(int mixRate) {
  int widths = pc::kPitHz / std::max(mixRate, 1);
  // The longest pulse takes the whole period; keep an odd count so one width is the middle.
  return SpeakerLevels{std::clamp(widths / 2, 1, 127)};
}

uint8_t SpeakerSample(int32_t sample, SpeakerLevels levels) {
  int32_t half = levels.halfRange;
  int32_t step = std::clamp(DivRound(int64_t{Clip16(sample)} * half, 32768), -half, half);
  return static_cast<uint8_t>(kRest + DivRound(int64_t{step} * 127, half));
}

DeviceOutput DeviceOutputFor(Device device, int mixRate) {
  return DeviceOutput{device, SpeakerLevelsFor(mixRate)};
}

uint8_t DeviceSample(const DeviceOutput& output, int32_t sample) {
  switch (output.device) {
    case Device::kSoundBlaster:
      return SoundBlasterSample(sample);
    case Device::kSpeaker:
      return SpeakerSample(sample, output.speaker);
    case Device::kNone:
      break;
  }
  return kRest;
}

}  // namespace music
