#include <string>

#include "data_files.h"
#include "pc/heap.h"
#include "pc/music.h"
#include "pc/video.h"
#include "screen/screen.h"
#include "soundcfg/soundcfg.h"
#include "splash/splash.h"

namespace splash {

void Titleshow() {
  screen::state.offscreenImage = pc::GetMem(pc::kScreenBytes);
  soundcfg::ReadSoundSetting();
  pc::MusicInit();
  screen::SetVideoMode(pc::kModeGraphics);
  screen::LoadPicture(data_files::kTitlePicture, data_files::kTitlePalette);
  screen::SetPalette();  // the still empty screen shows colour 0 of the title palette

  constexpr uint16_t mixRate = 10000;
  constexpr uint16_t ignoreVolumeSlides = 0;  // the module's volume slides are carried out
  constexpr uint16_t endMode = 2;             // the song is played once
  const std::string moduleName = data_files::kTitleSong;
  pc::MusicSetVolume(255, 255, 255, 255);
  // Whatever the outcome, the title runs on unchanged (silently if need be).
  uint16_t playStatus = pc::kMusicPlaying;
  pc::MusicPlay(playStatus, soundcfg::state.soundDevice, mixRate, ignoreVolumeSlides, endMode, moduleName);

  screen::WaitSeconds(2);
  screen::ShowPicture();
  screen::WaitSeconds(7);
  screen::FadeOut(kMusicFlag);
  pc::MusicStop();
  pc::FreeMem(screen::state.offscreenImage, pc::kScreenBytes);
  screen::state.offscreenImage = nullptr;
  // The screen stays in the graphics mode, faded to black.
}

}  // namespace splash
