// The two sound devices of the DOS machine, as sample conversions: the mixed
// 16-bit signal becomes what the device's output stage can produce, delivered
// as unsigned 8-bit mono (128 is the resting level of both).
#pragma once

#include <cstdint>

namespace music {

// The 8253/8254 timer's input clock. The speaker plays a sample as one pulse per
// output period, and a pulse can only be a whole number of these clocks long.
constexpr int kPitHz = 1193182;

// Device codes of MusicPlay.
constexpr uint16_t kDeviceSpeaker = 0;
constexpr uint16_t kDeviceSoundBlaster = 7;
constexpr uint16_t kDeviceNone = 255;

enum class Device { kSpeaker, kSoundBlaster, kNone };

// 0 and 7 are the speaker and the Sound Blaster; every other code plays nothing.
Device DeviceFromCode(uint16_t code);

// The Sound Blaster's DAC takes unsigned 8-bit samples: the top 8 bits, rounded.
uint8_t SoundBlasterSample(int32_t sample);

// At `mixRate` samples a second one output period is kPitHz / mixRate timer
// clocks, so a pulse can take only that many widths. The level set is kept
// symmetric around a middle width so that silence is exactly 128.
struct SpeakerLevels {
  int halfRange = 1;  // pulse widths from the middle one to the longest
};
SpeakerLevels SpeakerLevelsFor(int mixRate);

// The pulse width nearest to the sample, rescaled to unsigned 8 bits:
// 2 * halfRange + 1 distinct values at most.
uint8_t SpeakerSample(int32_t sample, SpeakerLevels levels);

// One device's conversion, chosen once at the start of a song.
struct DeviceOutput {
  Device device = Device::kNone;
  SpeakerLevels speaker;
};
DeviceOutput DeviceOutputFor(Device device, int mixRate);

// `sample` is signed 16-bit (larger values are clipped).
uint8_t DeviceSample(const DeviceOutput& output, int32_t sample);

}  // namespace music
