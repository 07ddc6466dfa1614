// Which output the desktop plays through: its sound server, unless the user
// has named another of SDL's drivers first, or the server listens and never
// answers.
#include "pc/audio_choice.h"

#include <gtest/gtest.h>

namespace {

// Only the first name in the comma-separated list decides: "pulseaudio,alsa" gives true,
// "alsa,pulseaudio" false. An empty first name, as in ",alsa", counts like an unset driver. Case
// is ignored, but the whole name must match, so "pulseaudio2" is another driver.
TEST(UseSoundServer, UnlessAnotherDriverIsNamedFirst) {
  struct Case {
    const char* driver;
    bool server;
  };
  for (Case c : {Case{nullptr, true}, Case{"", true}, Case{"pulseaudio", true}, Case{"PulseAudio", true},
                 Case{"pulse", true}, Case{"pulseaudio,alsa", true}, Case{",alsa", true}, Case{"disk", false},
                 Case{"dummy", false}, Case{"alsa", false}, Case{"pipewire", false}, Case{"alsa,pulseaudio", false},
                 Case{"pulseaudio2", false}}) {
    EXPECT_EQ(pc::UseSoundServer(c.driver), c.server) << (c.driver ? c.driver : "(unset)");
  }
}

// With serverFirst set, a silent server gives kNone, not a fall back to SDL; only kNone as the
// answer leads there. With serverFirst false the answer has no effect: all three rows give kSdl.
TEST(ChooseAudioPath, SdlOnlyWhereNoServerListensOrTheUserAskedForIt) {
  using pc::AudioPath;
  using pc::ServerAnswer;
  struct Case {
    bool serverFirst;
    ServerAnswer answer;
    AudioPath path;
  };
  for (Case c : {Case{true, ServerAnswer::kReady, AudioPath::kServer}, Case{true, ServerAnswer::kNone, AudioPath::kSdl},
                 Case{true, ServerAnswer::kSilence, AudioPath::kNone},
                 Case{false, ServerAnswer::kReady, AudioPath::kSdl}, Case{false, ServerAnswer::kNone, AudioPath::kSdl},
                 Case{false, ServerAnswer::kSilence, AudioPath::kSdl}}) {
    EXPECT_EQ(pc::ChooseAudioPath(c.serverFirst, c.answer), c.path)
        << c.serverFirst << " " << static_cast<int>(c.answer);
  }
}

}  // namespace
