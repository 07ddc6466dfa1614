#include "pc/desktop.h"
#include "music/xmp_player.h"
#include "splash/splash.h"

int main() {
  return pc::RunOnDesktop({.name = "titleshow", .heapLimit = pc::kSplashHeapLimit, .music = &music::XmpPlayer()},
                          splash::Titleshow);
}
