#include "pc/column_stretches.h"

#include <algorithm>

namespace pc {
namespace {

constexpr int kMostStretches = 16;

}  // namespace

int32_t StretchScale(int length) { return int32_t(65536 / std::max(length, 1)); }

std::vector<ColumnStretch> StretchesOf(std::span<const ColumnRun> runs) {
  std::vector<ColumnStretch> stretches;
  for (size_t k = 0; k < runs.size();) {
    const size_t length = std::max<size_t>(runs[k].length, 1);
    // The scale falls short of 1 / length by under 1/65536, so samples drift
    // back by under n * length / 65536 over n runs: kept under 0.25 / length.
    const size_t most = std::max<size_t>(1, 16384 / (length * length));
    size_t n = 1;
    while (n < most && k + n < runs.size() && runs[k + n].length == length) ++n;
    stretches.push_back(ColumnStretch{uint16_t(k), uint16_t(n), uint16_t(length), runs[k].start});
    k += n;
  }
  return stretches;
}

bool ServerWidens(std::span<const ColumnStretch> stretches) {
  return !stretches.empty() && stretches.size() <= size_t(kMostStretches);
}

}  // namespace pc
