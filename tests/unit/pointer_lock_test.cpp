/*
 * Feeds pc::IsProgramPress scripted runs of presses, with the state of the pointer lock at each,
 * and checks which ones count for the program.
 */
#include "pc/pointer_lock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Press {
  bool lockAsked, lockGranted;
  bool counts;
};

TEST(IsProgramPress, OnlyThePressThatActivatesTheLockIsTheDesktops) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"no lock asked for (X11): every press", {{false, false, true}, {false, false, true}}},
      {"granted at once: every press", {{true, true, true}, {true, true, true}}},
      {"granted by the first click (Weston)", {{true, false, false}, {true, true, true}, {true, true, true}}},
      {"never granted: the menu still takes clicks", {{true, false, false}, {true, false, true}, {true, false, true}}},
      {"granted, lifted, asked again", {{true, true, true}, {true, false, false}, {true, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case and kept through its presses: in the never granted case the same two
    // flags give false, then true, so the answer rests on what came before.
    pc::LockClicks clicks;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      EXPECT_EQ(pc::IsProgramPress(clicks, p.lockAsked, p.lockGranted), p.counts) << "press " << i;
    }
  }
}

}  // namespace
