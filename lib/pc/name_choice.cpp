/*
 * Finds the preferred entry in one pass, whatever order the matches come in.
 */
#include "pc/name_choice.h"

namespace pc {

std::string ChooseAmongCases(const std::string& wanted, const std::vector<std::string>& matches,
                             const std::function<bool(const std::string&)>& isRegularFile) {
  const std::string* best = nullptr;
  bool bestIsFile = false;
  for (const std::string& match : matches) {
    bool isFile = isRegularFile(match);
    // Among equals the smaller name wins: "README" beats "readme", as capitals sort first.
    if (!best || (isFile && !bestIsFile) || (isFile == bestIsFile && match < *best)) {
      best = &match;
      bestIsFile = isFile;
    }
  }
  return best ? *best : wanted;
}

}  // namespace pc
