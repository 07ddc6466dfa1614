#include "pc/heap.h"
#include "pc/music.h"
#include "pc/video.h"
#include "screen/screen.h"
#include "soundcfg/soundcfg.h"
#include "splash/splash.h"

namespace splash {

TitleMusic titleMusic;

void Titleshow() {
  screen::state.offscreenImage = pc::GetMem(kPictureBytes);
  soundcfg::ReadSoundSetting();
  MusicInit();
  screen::SetVideoMode(pc::kModeGraphics);
  screen::LoadPicture("dat_000a.scr", "dat_000b.clr");
  screen::SetPalette();  // the still empty screen shows colour 0 of the title palette

  titleMusic.moduleName = "dat_000c.dat";
  titleMusic.mixRate = 10000;
  titleMusic.ignoreVolumeSlides = 0;
  titleMusic.endMode = 2;  // the song is played once
  MusicSetVolume(255, 255, 255, 255);
  // Whatever the outcome, the title runs on unchanged (silently if need be).
  MusicPlay(titleMusic.playStatus, soundcfg::state.soundDevice, titleMusic.mixRate, titleMusic.ignoreVolumeSlides,
            titleMusic.endMode, titleMusic.moduleName);

  screen::WaitSeconds(2);
  screen::ShowPicture();
  screen::WaitSeconds(7);
  screen::FadeOut(kMusicFlag);
  MusicStop();
  pc::FreeMem(screen::state.offscreenImage, kPictureBytes);
  screen::state.offscreenImage = nullptr;
  // The screen stays in the graphics mode, faded to black.
}

}  // namespace splash
