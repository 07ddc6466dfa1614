// The choice among names that differ only in case, whatever the directory's order: the rule on every system,
// where a case-sensitive folder cannot be made (Wine's lookup, plain NTFS).
#include "pc/name_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct ChoiceCase {
  std::vector<std::string> matches;
  std::set<std::string> files;  // the regular files (or links to one) among them
  std::string chosen;
};

TEST(ChooseAmongCases, AFileFirstThenByteOrderInEveryOrderOfTheDirectory) {
  const ChoiceCase cases[] = {
      {{}, {}, "kvx.scr"},
      {{"KVX.SCR"}, {"KVX.SCR"}, "KVX.SCR"},
      {{"KVX.SCR", "kVx.scr"}, {"KVX.SCR"}, "KVX.SCR"},
      {{"KVX.SCR", "kVx.scr"}, {"kVx.scr"}, "kVx.scr"},
      {{"KVX.SCR", "Kvx.scr", "kvx.SCR"}, {"KVX.SCR", "Kvx.scr", "kvx.SCR"}, "KVX.SCR"},
      {{"kvX.scr", "KvX.scr"}, {}, "KvX.scr"},
      {{"kvX.scr", "KVX.SCr", "KVX.SCR"}, {"kvX.scr", "KVX.SCr"}, "KVX.SCr"},
  };
  for (const ChoiceCase& c : cases) {
    std::vector<std::string> order = c.matches;
    std::sort(order.begin(), order.end());
    do {
      EXPECT_EQ(pc::ChooseAmongCases("kvx.scr", order, [&](const std::string& name) { return c.files.count(name) > 0; }),
                c.chosen)
          << order.size() << " entries, the first " << (order.empty() ? "-" : order.front());
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

}  // namespace
