#include "pc/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace pc {
namespace {

// The largest factor the GPU path enlarges by; beyond it the smoothing is finer than a pixel anyway.
constexpr int kMaxSharpFactor = 12;
constexpr uint32_t kFullWeight = 256;
constexpr int64_t kOneBandPixels = 1920 * 1080;

// Two pixels mixed lane by lane: (256 - wb) parts of a and wb parts of b.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wb) {
  const uint32_t wa = kFullWeight - wb;
  const uint32_t low = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
  const uint32_t high = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb) & 0xFF00FF00u;
  return low | high;
}

// Two rows mixed as Mix does it, channel by channel: each channel's sum is
// below 65536, so it is done on 16-bit lanes, several pixels at a time (a
// loop of a fixed length is one the compiler makes vector code of at -O2).
void MixRow(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t wb, uint32_t* __restrict out,
            int w) {
  constexpr int kPixels = 8;
  const auto weightB = uint16_t(wb), weightA = uint16_t(kFullWeight - wb);
  int x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    const auto* p = reinterpret_cast<const uint8_t*>(a + x);
    const auto* q = reinterpret_cast<const uint8_t*>(b + x);
    auto* r = reinterpret_cast<uint8_t*>(out + x);
    for (size_t i = 0; i < kPixels * sizeof(uint32_t); ++i) r[i] = uint8_t(uint16_t(p[i] * weightA + q[i] * weightB) >> 8);
  }
  for (; x < w; ++x) out[x] = Mix(a[x], b[x], wb);
}

std::vector<ColumnRun> RunsOf(const AxisMap& columns) {
  std::vector<ColumnRun> runs;
  for (size_t x = 0; x < columns.source.size(); ++x) {
    const uint16_t source = columns.source[x], weight = columns.weight[x];
    if (weight == 0 && !runs.empty() && runs.back().weight == 0 && runs.back().source == source) {
      ++runs.back().length;
    } else {
      runs.push_back(ColumnRun{uint16_t(x), 1, source, weight});
    }
  }
  return runs;
}

}  // namespace

PictureRect PictureRectFor(int outputW, int outputH) {
  int w = outputW, h = outputH;
  if (w * 3 > h * 4) {
    w = h * 4 / 3;
  } else {
    h = w * 3 / 4;
  }
  return PictureRect{(outputW - w) / 2, (outputH - h) / 2, w, h};
}

int SharpFactorFor(int pictureH) { return std::clamp((pictureH + kScreenHeight - 1) / kScreenHeight, 1, kMaxSharpFactor); }

int CappedSharpFactor(int pictureH, int maxTextureW, int maxTextureH) {
  int factor = SharpFactorFor(pictureH);
  if (maxTextureW > 0) factor = std::min(factor, maxTextureW / kScreenWidth);
  if (maxTextureH > 0) factor = std::min(factor, maxTextureH / kScreenHeight);
  return std::max(factor, 1);
}

AxisMap MapAxis(int sourcePixels, int outputPixels, int factor) {
  // As a linear filter samples the whole-factor enlargement at each output
  // pixel's centre: between two enlarged pixels of the same source pixel the
  // result is that pixel, across an edge a mix of the two.
  AxisMap map;
  map.source.resize(size_t(std::max(outputPixels, 0)));
  map.weight.resize(map.source.size());
  const int enlarged = sourcePixels * factor;
  for (int i = 0; i < outputPixels; ++i) {
    double u = (i + 0.5) * enlarged / outputPixels - 0.5;
    u = std::clamp(u, 0.0, double(enlarged - 1));
    const int t0 = int(std::floor(u));
    const int t1 = std::min(t0 + 1, enlarged - 1);
    const int s0 = t0 / factor, s1 = t1 / factor;
    const auto weight = uint16_t(std::lround((u - t0) * kFullWeight));
    map.source[i] = uint16_t(s0);
    map.weight[i] = s1 == s0 ? 0 : weight;
    if (map.weight[i] == kFullWeight) {
      map.source[i] = uint16_t(s1);
      map.weight[i] = 0;
    }
  }
  return map;
}

void PrepareScaler(Scaler& scaler, int w, int h) {
  const int factor = SharpFactorFor(h);
  scaler.w = w;
  scaler.h = h;
  scaler.columnRuns = RunsOf(MapAxis(kScreenWidth, w, factor));
  scaler.rows = MapAxis(kScreenHeight, h, factor);
  // A second thread pays from about a full-HD picture on: below that one band
  // is quicker than starting it.
  scaler.bands = int64_t{w} * h > kOneBandPixels ? 2 : 1;
  scaler.expanded.assign(size_t(scaler.bands), std::vector<uint32_t>(size_t(kScreenHeight) * size_t(std::max(w, 0))));
}

void PrepareDistinctRows(const Scaler& full, Scaler& distinct, std::vector<uint16_t>& rowOf) {
  distinct.w = full.w;
  distinct.columnRuns = full.columnRuns;
  distinct.rows = AxisMap{};
  rowOf.assign(size_t(std::max(full.h, 0)), 0);
  for (int y = 0; y < full.h; ++y) {
    const bool repeat = y > 0 && full.rows.source[y] == full.rows.source[y - 1] &&
                        full.rows.weight[y] == full.rows.weight[y - 1];
    if (!repeat) {
      distinct.rows.source.push_back(full.rows.source[y]);
      distinct.rows.weight.push_back(full.rows.weight[y]);
    }
    rowOf[size_t(y)] = uint16_t(distinct.rows.source.size() - 1);
  }
  distinct.h = int(distinct.rows.source.size());
  distinct.bands = 1;
  distinct.expanded.assign(1, std::vector<uint32_t>(size_t(kScreenHeight) * size_t(std::max(full.w, 0))));
}

void OneColumnPerRun(Scaler& scaler) {
  for (size_t k = 0; k < scaler.columnRuns.size(); ++k) {
    scaler.columnRuns[k].start = uint16_t(k);
    scaler.columnRuns[k].length = 1;
  }
  scaler.w = int(scaler.columnRuns.size());
  for (auto& expanded : scaler.expanded) expanded.assign(size_t(kScreenHeight) * size_t(scaler.w), 0);
}

namespace {

// Output rows [first, last): each source row they need once, enlarged across;
// then each output row is one of them copied, or on an edge two of them mixed.
void ScaleBand(Scaler& scaler, int band, int first, int last, std::span<const uint8_t, kScreenBytes> memory,
               const std::array<uint32_t, kDacColours>& colours, uint32_t* out, int pitch) {
  if (first >= last) return;
  const int w = scaler.w;
  uint32_t* expanded = scaler.expanded[band].data();
  const int fromRow = scaler.rows.source[first];
  const int toRow = std::min<int>(scaler.rows.source[last - 1] + 1, kScreenHeight - 1);
  // One colour looked up for each run of columns that show the same source pixel.
  for (int r = fromRow; r <= toRow; ++r) {
    const uint8_t* source = memory.data() + r * kScreenWidth;
    uint32_t* row = expanded + size_t(r) * w;
    for (const ColumnRun& run : scaler.columnRuns) {
      const uint32_t a = colours[source[run.source]];
      if (run.weight == 0) {
        std::fill_n(row + run.start, run.length, a);
      } else {
        row[run.start] = Mix(a, colours[source[run.source + 1]], run.weight);
      }
    }
  }
  for (int y = first; y < last; ++y) {
    uint32_t* target = out + size_t(y) * pitch;
    const uint32_t* from = expanded + size_t(scaler.rows.source[y]) * w;
    const uint32_t weight = scaler.rows.weight[y];
    if (weight == 0) {
      std::memcpy(target, from, size_t(w) * sizeof(uint32_t));
    } else {
      MixRow(from, from + w, weight, target, w);
    }
  }
}

}  // namespace

void ScalePicture(Scaler& scaler, std::span<const uint8_t, kScreenBytes> memory,
                  const std::array<uint32_t, kDacColours>& colours, uint32_t* out, int pitch) {
  if (scaler.bands == 1) {
    ScaleBand(scaler, 0, 0, scaler.h, memory, colours, out, pitch);
    return;
  }
  const int middle = scaler.h / 2;
  std::thread lower([&] { ScaleBand(scaler, 1, middle, scaler.h, memory, colours, out, pitch); });
  ScaleBand(scaler, 0, 0, middle, memory, colours, out, pitch);
  lower.join();
}

}  // namespace pc
