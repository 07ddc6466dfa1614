/*
 * Shows one still picture for two seconds between a fade in and a fade out, then returns to text
 * mode.
 */
#include "data_files.h"
#include "pc/heap.h"
#include "pc/music.h"
#include "pc/video.h"
#include "screen/screen.h"
#include "soundcfg/soundcfg.h"
#include "splash/splash.h"

namespace splash {

void Logoshow() {
  screen::state.offscreenImage = pc::GetMem(pc::kScreenBytes);
  soundcfg::ReadSoundSetting();  // read like titleshow does; the logo plays no music
  pc::MusicInit();
  screen::SetVideoMode(pc::kModeGraphics);
  screen::LoadPicture(data_files::kLogoPicture, data_files::kLogoPalette);
  // The palette is cleared before the picture is shown, so that FadeIn brings it up from black.
  screen::ClearPalette();
  screen::ShowPicture();
  screen::FadeIn();
  screen::WaitSeconds(2);
  screen::FadeOut(kMusicFlag);
  pc::MusicStop();
  pc::FreeMem(screen::state.offscreenImage, pc::kScreenBytes);
  // The pointer is shared state and must not keep a freed address.
  screen::state.offscreenImage = nullptr;
  screen::SetVideoMode(pc::kModeText80);
}

}  // namespace splash
