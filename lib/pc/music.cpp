/*
 * Forwards the program's music calls to the player in machine.music, if one is installed.
 */
#include "pc/music.h"

#include "pc/machine.h"

namespace pc {

// A program without an installed player (no music device linked) hears nothing.

void MusicInit() {
  if (machine.music) machine.music->Init();
}

void MusicSetVolume(uint16_t ch1, uint16_t ch2, uint16_t ch3, uint16_t ch4) {
  // 0x0140 reaches the player as 0x40.
  if (machine.music) machine.music->SetVolume(ch1 & 0xFF, ch2 & 0xFF, ch3 & 0xFF, ch4 & 0xFF);
}

void MusicPlay(uint16_t& playStatus, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides, uint16_t endMode,
               const std::string& moduleName) {
  if (machine.music) {
    machine.music->Play(playStatus, device, mixRate, ignoreVolumeSlides, endMode, moduleName);
  } else {
    // Set here because no player will do it, and the caller's variable would keep its earlier
    // value.
    playStatus = kMusicNoFile;
  }
}

void MusicStop() {
  if (machine.music) machine.music->Stop();
}

}  // namespace pc
