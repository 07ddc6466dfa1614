// Which output the desktop plays through: its sound server, unless the user
// has named another of SDL's drivers first.
#include <gtest/gtest.h>

#include "pc/audio.h"

namespace {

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

}  // namespace
