/*
 * Runs Titleshow with a music player and a drawn icon.
 */
#include "music/xmp_player.h"
#include "emblem/emblem.h"
#include "pc/desktop.h"
#include "pc/heap.h"
#include "pc/standard_streams.h"
#include "splash/splash.h"

int main() {
  pc::SecureStandardStreams();
  // A local of main, so it outlives the call that takes its address.
  music::XmpMusicPlayer player;
  return pc::RunOnDesktop({.name = "titleshow", .heapLimit = pc::kSplashHeapLimit, .music = &player, .drawIcon = emblem::DrawEmblem}, splash::Titleshow);
}
