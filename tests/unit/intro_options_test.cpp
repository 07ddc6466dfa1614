// The launcher's command line: what it takes as options, as a folder, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro/launcher.h"

namespace {

using Answer = intro::Options::Answer;

// One command line and its outcome. When refusedWith is not 0, the fields after it are not
// compared.
struct OptionsCase {
  std::vector<std::string> args;
  int refusedWith;  // 0: taken
  Answer answer;
  bool setup;
  const char* folder;  // null: none
};

TEST(IntroOptions, AreTakenUpToTheFolderAndAnAnswerComesAtOnce) {
  // Options end at the first folder or after "--", so the second "--" is a folder's name, as is a
  // lone "-". Order matters: "--help" answers before "--frobnicate" is looked at, while the
  // reverse order is refused. An answer also drops a "--setup" given before it.
  const OptionsCase cases[] = {
      {{}, 0, Answer::kNone, false, nullptr},
      {{"--setup", "game"}, 0, Answer::kNone, true, "game"},
      {{"--setup", "--setup"}, 0, Answer::kNone, true, nullptr},
      {{"-"}, 0, Answer::kNone, false, "-"},
      {{"--", "-L"}, 0, Answer::kNone, false, "-L"},
      {{"--", "--"}, 0, Answer::kNone, false, "--"},
      {{""}, 0, Answer::kNone, false, ""},
      {{"--help", "--frobnicate", "a", "b"}, 0, Answer::kHelp, false, nullptr},
      {{"--setup", "--version"}, 0, Answer::kVersion, false, nullptr},
      {{"game", "--setup"}, intro::kExitUsage, Answer::kNone, false, nullptr},
      {{"--frobnicate", "--help"}, intro::kExitUsage, Answer::kNone, false, nullptr},
      {{"-L"}, intro::kExitUsage, Answer::kNone, false, nullptr},
      {{"--", "a", "b"}, intro::kExitUsage, Answer::kNone, false, nullptr},
  };
  for (const OptionsCase& c : cases) {
    std::string shown;
    // Brackets make an empty argument visible: it shows as "[]", no arguments as nothing.
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    const auto parsed = intro::ParseOptions(c.args);
    if (c.refusedWith) {
      // Stops the test before std::get, which would throw on the other alternative.
      ASSERT_TRUE(std::holds_alternative<intro::Refusal>(parsed)) << shown;
      EXPECT_EQ(std::get<intro::Refusal>(parsed).code, c.refusedWith) << shown;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<intro::Options>(parsed)) << shown;
    const intro::Options& options = std::get<intro::Options>(parsed);
    EXPECT_EQ(options.answer, c.answer) << shown;
    EXPECT_EQ(options.setup, c.setup) << shown;
    // "(none)" stands for a missing folder, keeping it apart from the empty name, which is a
    // folder given.
    EXPECT_EQ(options.folder.value_or("(none)"), c.folder ? c.folder : "(none)") << shown;
  }
}

}  // namespace
