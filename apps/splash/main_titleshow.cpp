#include "music/xmp_player.h"
#include "pc/desktop.h"
#include "pc/heap.h"
#include "splash/splash.h"

int main() {
  music::XmpMusicPlayer player;
  return pc::RunOnDesktop({.name = "titleshow", .heapLimit = pc::kSplashHeapLimit, .music = &player}, splash::Titleshow);
}
