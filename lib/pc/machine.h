// The PC the programs run on: one pointer per hardware service, filled in
// either by the desktop machine (SDL2) or by the scripted machine of the tests.
#pragma once

namespace pc {

struct Video;
struct Host;
struct Console;
struct AudioOut;
struct MusicPlayer;

struct Machine {
  Video* video = nullptr;
  Host* host = nullptr;
  Console* console = nullptr;
  AudioOut* audio = nullptr;
  MusicPlayer* music = nullptr;  // stays null in programs that link no player
};

extern Machine machine;

}  // namespace pc
