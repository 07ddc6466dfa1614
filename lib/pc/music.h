// The music player: a MOD player playing in the background on a sound device.
// It is a service of the machine, like the others: the real one plays through
// the host's audio, the scripted one records the calls.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// MusicPlay's device codes, as "QM.CFG" names them.
constexpr uint16_t kDeviceSpeaker = 0;
constexpr uint16_t kDeviceSoundBlaster = 7;
constexpr uint16_t kDeviceNone = 255;

// Outcome of MusicPlay.
enum MusicStatus : uint16_t {
  kMusicPlaying = 0,
  kMusicNoFile = 1,
  kMusicAlreadyPlaying = 2,
  kMusicNoMemory = 4,
};

struct MusicPlayer {
  virtual ~MusicPlayer() = default;
  virtual void Init() = 0;
  virtual void SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) = 0;
  virtual void Play(uint16_t& status, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides,
                    uint16_t endMode, const std::string& moduleName) = 0;
  virtual void Stop() = 0;
};

// The four operations as the programs call them, on the installed player.
// They keep the interface of MiniMod, the DOS MOD player the programs were
// written for: the volumes travel as 16-bit values of which the low byte
// counts, and MusicPlay reports through a status variable.
void MusicInit();
void MusicSetVolume(uint16_t ch1, uint16_t ch2, uint16_t ch3, uint16_t ch4);
void MusicPlay(uint16_t& playStatus, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides,
               uint16_t endMode, const std::string& moduleName);
void MusicStop();

}  // namespace pc
