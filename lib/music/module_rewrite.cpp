#include "music/module_rewrite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>

namespace music {

namespace {

constexpr int kSamples = 31;
constexpr int kSampleHeaderOffset = 20;
constexpr int kSampleHeaderBytes = 30;
constexpr int kSongLengthOffset = 950;
constexpr int kRestartOffset = 951;
constexpr int kOrderOffset = 952;
constexpr int kMagicOffset = 1080;
constexpr int kEventBytes = 4;
constexpr uint8_t kLastPatternNumber = 0x7F;  // the loaders stop counting at larger order entries

constexpr uint8_t kEffectVolumeSlide = 0xA;
constexpr uint8_t kEffectPositionJump = 0xB;

using PatternBytes = std::array<uint8_t, kModPatternBytes>;

enum class Magic { kMK, kMKPlus, kFLT4, k4CHN, kOther };

Magic MagicOf(std::span<const uint8_t> file) {
  std::string_view magic(reinterpret_cast<const char*>(file.data()) + kMagicOffset, 4);
  if (magic == "M.K.") return Magic::kMK;
  if (magic == "M!K!") return Magic::kMKPlus;
  if (magic == "FLT4") return Magic::kFLT4;
  if (magic == "4CHN") return Magic::k4CHN;
  return Magic::kOther;
}

uint16_t Read16BE(std::span<const uint8_t> file, size_t at) { return uint16_t(file[at] << 8 | file[at + 1]); }

struct SampleHeader {
  uint32_t bytes = 0;
  uint8_t finetune = 0;
  uint8_t volume = 0;
};

SampleHeader SampleHeaderOf(std::span<const uint8_t> file, int index) {
  size_t at = kSampleHeaderOffset + size_t(index) * kSampleHeaderBytes;
  return SampleHeader{2u * Read16BE(file, at + 22), file[at + 24], file[at + 25]};
}

// How many patterns the file stores, counted the way libxmp's loaders count:
// the largest entry of the whole order list (also past the song length) plus
// one. The MOD loader stops at the first entry above 7Fh; the Startrekker
// loader (FLT4) reads all 128.
int StoredPatterns(std::span<const uint8_t> file, Magic magic) {
  int largest = 0;
  for (int i = 0; i < kModOrderEntries; i++) {
    uint8_t entry = file[kOrderOffset + i];
    if (entry > kLastPatternNumber && magic != Magic::kFLT4) break;
    largest = std::max<int>(largest, entry);
  }
  return largest + 1;
}

// Mod's Grave WOW files are 8-channel modules that say "M.K."; libxmp tells
// them by their size, with all samples at finetune 0 and volume 64 and a
// restart byte of 0. Such a file is not ours to edit as 4 channels.
bool LooksLikeWow(std::span<const uint8_t> file, int patterns, size_t sampleBytes) {
  if (file[kRestartOffset] != 0) return false;
  for (int i = 0; i < kSamples; i++) {
    SampleHeader s = SampleHeaderOf(file, i);
    if (s.bytes != 0 && (s.finetune != 0 || s.volume != 64)) return false;
  }
  size_t wowSize = size_t(kModHeaderBytes) + size_t(patterns) * 2 * kModPatternBytes + sampleBytes;
  return wowSize == (file.size() & ~size_t{1});
}

// libxmp's MOD test takes events naming a sample above 31 (a first byte above
// 1Fh) for signs of another format: it refuses an "M.K." or "M!K!" file with
// more than two patterns holding such events. Our copies of a pattern must not
// push a file it takes over that limit.
constexpr int kMaxOddPatterns = 2;

bool OddPattern(const PatternBytes& pattern) {
  for (size_t at = 0; at < pattern.size(); at += kEventBytes) {
    if ((pattern[at] >> 4) > 1) return true;
  }
  return false;
}

void ClearEffect(uint8_t* event) {
  event[2] &= 0xF0;  // the high nibble is part of the sample number
  event[3] = 0;
}

// The pattern as it must play at `position` of a song of `songLength` positions.
PatternBytes EditedPattern(const uint8_t* source, int position, int songLength, int endPosition,
                           const ModRewriteOptions& options) {
  PatternBytes pattern;
  std::memcpy(pattern.data(), source, pattern.size());
  for (size_t at = 0; at < pattern.size(); at += kEventBytes) {
    uint8_t* event = &pattern[at];
    uint8_t effect = event[2] & 0x0F;
    uint8_t param = event[3];
    if (options.stripVolumeSlides && effect == kEffectVolumeSlide) {
      ClearEffect(event);
    } else if (options.playOnce && effect == kEffectPositionJump) {
      if (param <= position) {
        // Back or onto itself: the row goes on as if it had no jump.
        ClearEffect(event);
      } else if (param >= songLength && endPosition >= 0) {
        // Past the end libxmp would restart the song; send it to the end marker instead.
        event[3] = uint8_t(endPosition);
      }
    }
  }
  return pattern;
}

// A pattern that is never played and differs from the empty one: a single
// "set volume 0" (effect C) on its first note.
PatternBytes SparePattern() {
  PatternBytes pattern{};
  pattern[2] = 0x0C;
  return pattern;
}

}  // namespace

ModRewrite RewriteMod(std::span<const uint8_t> file, const ModRewriteOptions& options) {
  ModRewrite out;
  if (file.size() < size_t(kModHeaderBytes)) return out;
  Magic magic = MagicOf(file);
  if (magic == Magic::kOther) return out;

  size_t sampleBytes = 0;
  for (int i = 0; i < kSamples; i++) sampleBytes += SampleHeaderOf(file, i).bytes;
  int storedPatterns = StoredPatterns(file, magic);
  if (magic == Magic::kMK && LooksLikeWow(file, storedPatterns, sampleBytes)) return out;

  // ProTracker never writes more than 128 positions; clamp as it would.
  int songLength = std::min<int>(file[kSongLengthOffset], kModOrderEntries);
  for (int p = 0; p < songLength; p++) {
    if (file[kOrderOffset + p] >= storedPatterns) return out;  // libxmp's own skipping of such positions applies
  }
  size_t patternsStart = kModHeaderBytes;
  size_t samplesStart = patternsStart + size_t(storedPatterns) * kModPatternBytes;
  if (file.size() < samplesStart + sampleBytes) {
    out.result = ModRewrite::Result::kShort;
    return out;
  }
  // No positions, nothing to edit (and no pattern to keep): libxmp ends such a song at once.
  if (songLength == 0) return out;

  bool addEnd = options.playOnce && songLength < kModOrderEntries;
  int endPosition = addEnd ? songLength : -1;

  std::map<PatternBytes, int> numberOf;  // each distinct pattern once, numbered in order of first use
  std::vector<const PatternBytes*> patterns;
  auto numberFor = [&](const PatternBytes& pattern) {
    auto [it, added] = numberOf.try_emplace(pattern, int(patterns.size()));
    if (added) patterns.push_back(&it->first);
    return uint8_t(it->second);
  };

  std::array<uint8_t, kModOrderEntries> order{};
  for (int p = 0; p < songLength; p++) {
    const uint8_t* source = file.data() + patternsStart + size_t(file[kOrderOffset + p]) * kModPatternBytes;
    order[p] = numberFor(EditedPattern(source, p, songLength, endPosition, options));
  }
  int newLength = songLength;
  if (addEnd) order[newLength++] = numberFor(PatternBytes{});

  uint8_t restart = file[kRestartOffset];
  if (magic == Magic::kMK) {
    // libxmp reads a restart byte equal to the pattern count as a Soundtracker
    // mark and chooses its replay quirks by it: keep that relation as it was.
    int newCount = int(patterns.size());
    if (restart == storedPatterns) {
      restart = uint8_t(newCount);
    } else if (restart == newCount && newLength < kModOrderEntries) {
      // A spare pattern, named only past the song's end, moves the count off it.
      order[kModOrderEntries - 1] = numberFor(SparePattern());
    }
  }

  if ((magic == Magic::kMK || magic == Magic::kMKPlus) &&
      std::count_if(patterns.begin(), patterns.end(), [](const PatternBytes* p) { return OddPattern(*p); }) >
          kMaxOddPatterns) {
    return out;  // as it is: libxmp loads it or not, as it would have
  }

  auto header = file.first(kOrderOffset);
  out.bytes.reserve(kModHeaderBytes + patterns.size() * kModPatternBytes + sampleBytes);
  out.bytes.assign(header.begin(), header.end());
  out.bytes[kSongLengthOffset] = uint8_t(newLength);
  out.bytes[kRestartOffset] = restart;
  out.bytes.insert(out.bytes.end(), order.begin(), order.end());
  std::string_view newMagic(reinterpret_cast<const char*>(file.data()) + kMagicOffset, 4);
  if (magic == Magic::kMK && patterns.size() > size_t(kModMaxPatternsMK)) newMagic = "M!K!";
  out.bytes.insert(out.bytes.end(), newMagic.begin(), newMagic.end());
  for (const PatternBytes* pattern : patterns) out.bytes.insert(out.bytes.end(), pattern->begin(), pattern->end());
  auto samples = file.subspan(samplesStart, sampleBytes);
  out.bytes.insert(out.bytes.end(), samples.begin(), samples.end());

  out.result = ModRewrite::Result::kRewritten;
  out.endPosition = endPosition;
  return out;
}

}  // namespace music
