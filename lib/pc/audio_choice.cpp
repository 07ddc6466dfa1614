/*
 * Two stateless decisions: whether the driver setting lets the sound server go first, then which
 * output its answer leads to.
 */
#include "pc/audio_choice.h"

#include <string>
#include <string_view>

namespace pc {

bool UseSoundServer(const char* sdlAudioDriver) {
  std::string_view list = sdlAudioDriver != nullptr ? sdlAudioDriver : "";
  // Without a comma, find gives npos and the whole list is taken; "Pulse,alsa" gives "Pulse",
  // lowered below to match.
  std::string first(list.substr(0, list.find(',')));
  if (first.empty()) return true;
  for (char& c : first) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return first == "pulseaudio" || first == "pulse";
}

AudioPath ChooseAudioPath(bool serverFirst, ServerAnswer answer) {
  if (!serverFirst) return AudioPath::kSdl;
  switch (answer) {
    case ServerAnswer::kReady:
      return AudioPath::kServer;
    case ServerAnswer::kNone:
      return AudioPath::kSdl;
    case ServerAnswer::kSilence:
      break;
  }
  return AudioPath::kNone;
}

}  // namespace pc
