#include "tools/modwriter/modwriter.h"

#include <algorithm>
#include <cstddef>

namespace modwriter {
namespace {

using namespace music;  // the MOD layout: kMod...
// "M.K." allows 64 patterns; more would need the "M!K!" tag.
constexpr int kMaxPattern = 63;
// Sample lengths are stored in 16-bit words.
constexpr size_t kMaxSampleBytes = 0xFFFF * 2;
// ProTracker writes 127 here; libxmp takes it as the mark of a ProTracker file.
constexpr uint8_t kRestartByte = 127;

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t size) {
  std::copy_n(text.begin(), std::min(text.size(), size), out.begin() + static_cast<ptrdiff_t>(at));
}

// A sample as it goes into the file: even length, loop inside the data.
struct StoredSample {
  std::vector<int8_t> data;
  uint32_t loopStart = 0;   // bytes
  uint32_t loopLength = 2;  // bytes; 2 is ProTracker's "no loop"
};

StoredSample Store(const Sample& sample) {
  StoredSample stored;
  stored.data = sample.data;
  if (stored.data.size() > kMaxSampleBytes) stored.data.resize(kMaxSampleBytes);
  if (stored.data.size() % 2 != 0) stored.data.push_back(0);
  const auto size = static_cast<uint32_t>(stored.data.size());
  const uint32_t start = sample.loopStart & ~1u;
  const uint32_t length = std::min(sample.loopLength & ~1u, start < size ? size - start : 0);
  if (length > 2) {
    stored.loopStart = start;
    stored.loopLength = length;
  } else if (size >= 2) {
    // A one-shot sample ends by repeating its first word, so that word must be silent.
    stored.data[0] = 0;
    stored.data[1] = 0;
  }
  return stored;
}

void PutSampleHeader(std::vector<uint8_t>& out, size_t at, const Sample& sample, const StoredSample& stored) {
  PutText(out, at, sample.name, kModSampleNameBytes);
  PutWord(out, at + kModSampleLengthAt, static_cast<uint32_t>(stored.data.size() / 2));
  const int finetune = std::clamp<int>(sample.finetune, -8, 7);
  out[at + kModSampleFinetuneAt] = static_cast<uint8_t>(finetune & 0x0F);
  out[at + kModSampleVolumeAt] = std::min<uint8_t>(sample.volume, 64);
  PutWord(out, at + kModSampleLoopStartAt, stored.loopStart / 2);
  PutWord(out, at + kModSampleLoopLengthAt, stored.loopLength / 2);
}

void PutNote(std::vector<uint8_t>& out, size_t at, const Note& note) {
  const uint16_t period = std::min<uint16_t>(note.period, 0x0FFF);
  const uint8_t sample = std::min<uint8_t>(note.sample, kInstruments);
  const uint8_t effect = std::min<uint8_t>(note.effect, 0x0F);
  out[at] = static_cast<uint8_t>((sample & 0xF0) | (period >> 8));
  out[at + 1] = static_cast<uint8_t>(period & 0xFF);
  out[at + 2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | effect);
  out[at + 3] = note.param;
}

// The order list as stored: 1..128 entries, each a valid pattern number.
std::vector<uint8_t> StoredOrder(const std::vector<uint8_t>& order) {
  const size_t entries = std::min<size_t>(order.size(), kModOrderEntries);
  std::vector<uint8_t> stored(order.begin(), order.begin() + static_cast<ptrdiff_t>(entries));
  if (stored.empty()) stored.push_back(0);
  for (auto& pattern : stored) pattern = std::min<uint8_t>(pattern, kMaxPattern);
  return stored;
}

}  // namespace

std::vector<uint8_t> WriteMod(const Module& module) {
  const std::vector<uint8_t> order = StoredOrder(module.order);
  // Readers count the patterns from the order table: the highest entry plus one.
  const int patternCount = *std::max_element(order.begin(), order.end()) + 1;

  std::vector<StoredSample> samples;
  size_t sampleBytes = 0;
  for (const Sample& sample : module.samples) {
    samples.push_back(Store(sample));
    sampleBytes += samples.back().data.size();
  }

  std::vector<uint8_t> out(kModHeaderBytes + patternCount * kModPatternBytes + sampleBytes, 0);
  PutText(out, 0, module.title, kModTitleBytes);
  for (int i = 0; i < kInstruments; ++i) {
    PutSampleHeader(out, kModSampleHeadersOffset + i * kModSampleHeaderBytes, module.samples[i], samples[i]);
  }
  out[kModSongLengthOffset] = static_cast<uint8_t>(order.size());
  out[kModRestartOffset] = kRestartByte;
  std::copy(order.begin(), order.end(), out.begin() + kModOrderOffset);
  PutText(out, kModMagicOffset, "M.K.", kModMagicBytes);

  size_t at = kModHeaderBytes;
  for (int p = 0; p < patternCount; ++p) {
    // A pattern named in the order list but not given is stored empty.
    if (p < static_cast<int>(module.patterns.size())) {
      size_t rowAt = at;
      for (const Row& row : module.patterns[p]) {
        for (int c = 0; c < kChannels; ++c) PutNote(out, rowAt + c * kModEventBytes, row[c]);
        rowAt += kChannels * kModEventBytes;
      }
    }
    at += kModPatternBytes;
  }
  for (const StoredSample& sample : samples) {
    for (int8_t value : sample.data) out[at++] = static_cast<uint8_t>(value);
  }
  return out;
}

uint16_t PeriodOf(int note) {
  // ProTracker's table for finetune 0, octaves 1 to 3.
  static constexpr uint16_t kPeriods[36] = {
      856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
      428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
      214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
  };
  return kPeriods[std::clamp(note, 0, 35)];
}

}  // namespace modwriter
