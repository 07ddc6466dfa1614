/*
 * Runs Logoshow through the desktop host, whose result becomes the exit code.
 */
#include "pc/desktop.h"
#include "music/xmp_player.h"
#include "splash/splash.h"

int main() {
  return pc::RunOnDesktop({.name = "logoshow", .heapLimit = pc::kSplashHeapLimit, .music = &music::XmpPlayer()},
                          splash::Logoshow);
}
