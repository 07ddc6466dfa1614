// The two sound devices of the DOS machine, as sample conversions: the mixed
// 16-bit signal becomes what the device's output stage can produce, delivered
// as unsigned 8-bit mono (128 is the resting level of both).
#pragma once

#include <cstdint>

namespace music {

enum class Device { kSpeaker, kSoundBlaster, kNone };

// pc::kDeviceSpeaker and pc::kDeviceSoundBlaster are the devices; every other code plays nothing.
Device DeviceFromCode(uint16_t code);

// The Sound Blaster's DAC takes unsigned 8-bit samples: the top 8 bits, rounded.
uint8_t SoundBlasterSample(int32_t sample);

// The speaker plays a sample as one pulse per output period, and a pulse is a
// whole number of timer clocks long: at `mixRate` samples a second a pulse can
// take only pc::kPitHz / mixRate widths. The level set is kept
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

// The host plays signed 16 bits: the device's level in the top byte, its rest
// at 0. Sound servers pad an unsigned 8-bit stream with 0 (full negative
// scale) when it starts or stops, which is heard as a pop; a 16-bit stream is
// padded with its own rest.
constexpr int16_t HostSample(uint8_t deviceSample) { return static_cast<int16_t>((deviceSample - 128) * 256); }

}  // namespace music
