#include "music/module_rewrite.h"

#include <xmp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>

// The rewrite copies what libxmp's MOD loader tests, so its output loads as
// the file it came from; each copy below names the versions it was read in.
static_assert(XMP_VERCODE >= 0x040500, "the MOD loader's tests are copied from libxmp 4.5.0 and later");
#if XMP_VERCODE > 0x040603
#warning "libxmp is newer than 4.6.3: check its MOD loader against the tests copied in module_rewrite.cpp"
#endif

namespace music {

namespace {

// 4.5.0 added the restart byte, finetune and volume to the WOW size test.
constexpr bool kLoaderTellsWowBySize = XMP_VERCODE >= 0x040500;
// Up to 4.5 the pattern check ran for every magic; from 4.6.0 on a magic that
// names its tracker ("M!K!") skips it, and only "M.K." is checked.
constexpr bool kLoaderChecksPatternsOfMKBang = XMP_VERCODE < 0x040600;
// 4.5.0 to 4.6.3 take an "M.K." restart byte equal to the pattern count for a
// Soundtracker mark.
constexpr bool kLoaderReadsRestartAsSoundtrackerMark = XMP_VERCODE >= 0x040500;

constexpr uint8_t kLastPatternNumber = 0x7F;  // the loaders stop counting at larger order entries

using PatternBytes = std::array<uint8_t, kModPatternBytes>;

enum class Magic { kMK, kMKPlus, kFLT4, k4CHN, kOther };

Magic MagicOf(std::span<const uint8_t> file) {
  std::string_view magic(reinterpret_cast<const char*>(file.data()) + kModMagicOffset, kModMagicBytes);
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
  size_t at = kModSampleHeadersOffset + size_t(index) * kModSampleHeaderBytes;
  return SampleHeader{2u * Read16BE(file, at + kModSampleLengthAt), file[at + kModSampleFinetuneAt],
                      file[at + kModSampleVolumeAt]};
}

// How many patterns the file stores, counted the way libxmp's loaders count:
// the largest entry of the whole order list (also past the song length) plus
// one. The MOD loader stops at the first entry above 7Fh; the Startrekker
// loader (FLT4) reads all 128.
int StoredPatterns(std::span<const uint8_t> file, Magic magic) {
  int largest = 0;
  for (int i = 0; i < kModOrderEntries; i++) {
    uint8_t entry = file[kModOrderOffset + i];
    if (entry > kLastPatternNumber && magic != Magic::kFLT4) break;
    largest = std::max<int>(largest, entry);
  }
  return largest + 1;
}

// Mod's Grave WOW files are 8-channel modules that say "M.K."; libxmp tells
// them by their size, with all samples at finetune 0 and volume 64 and a
// restart byte of 0. Such a file is not ours to edit as 4 channels.
bool LooksLikeWow(std::span<const uint8_t> file, int patterns, size_t sampleBytes) {
  if (file[kModRestartOffset] != 0) return false;
  for (int i = 0; i < kModSamples; i++) {
    SampleHeader s = SampleHeaderOf(file, i);
    if (s.bytes != 0 && (s.finetune != 0 || s.volume != 64)) return false;
  }
  size_t wowSize = size_t(kModHeaderBytes) + size_t(patterns) * 2 * kModPatternBytes + sampleBytes;
  return wowSize == (file.size() & ~size_t{1});
}

// libxmp's MOD test takes events naming a sample above 31 (a first byte above
// 1Fh) for signs of another format: it refuses a file it checks with more than
// two patterns holding such events. Our copies of a pattern must not push a
// file it takes over that limit.
constexpr int kMaxOddPatterns = 2;

bool OddPattern(const uint8_t* pattern) {
  for (size_t at = 0; at < size_t(kModPatternBytes); at += kModEventBytes) {
    if ((pattern[at] >> 4) > 1) return true;
  }
  return false;
}

bool LoaderChecksPatterns(Magic magic) {
  return magic == Magic::kMK || (kLoaderChecksPatternsOfMKBang && magic == Magic::kMKPlus);
}

// The file's own stored patterns fail that test: libxmp refuses it as it is.
bool StoredPatternsRefused(std::span<const uint8_t> file, Magic magic, int storedPatterns) {
  if (!LoaderChecksPatterns(magic)) return false;
  const uint8_t* patterns = file.data() + kModHeaderBytes;
  int odd = 0;
  for (int p = 0; p < storedPatterns; p++) odd += OddPattern(patterns + size_t(p) * kModPatternBytes);
  return odd > kMaxOddPatterns;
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
  for (size_t at = 0; at < pattern.size(); at += kModEventBytes) {
    uint8_t* event = &pattern[at];
    uint8_t effect = event[2] & 0x0F;
    uint8_t param = event[3];
    if (options.stripVolumeSlides && effect == kModEffectVolumeSlide) {
      ClearEffect(event);
    } else if (options.playOnce && effect == kModEffectPositionJump) {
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

// What the edit needs to know of a file, found before any edit.
struct ModShape {
  ModRewrite::Result verdict = ModRewrite::Result::kNotFourChannelMod;
  bool editable = false;  // a four-channel MOD in a layout this code edits, stored in full
  Magic magic = Magic::kOther;
  int storedPatterns = 0;
  int songLength = 0;
  size_t samplesStart = 0;
  size_t sampleBytes = 0;
};

ModShape MeasureMod(std::span<const uint8_t> file) {
  ModShape shape;
  if (file.size() < size_t(kModHeaderBytes)) return shape;
  shape.magic = MagicOf(file);
  if (shape.magic == Magic::kOther) return shape;

  for (int i = 0; i < kModSamples; i++) shape.sampleBytes += SampleHeaderOf(file, i).bytes;
  shape.storedPatterns = StoredPatterns(file, shape.magic);
  if (kLoaderTellsWowBySize && shape.magic == Magic::kMK &&
      LooksLikeWow(file, shape.storedPatterns, shape.sampleBytes)) {
    return shape;
  }

  // ProTracker never writes more than 128 positions; clamp as it would.
  shape.songLength = std::min<int>(file[kModSongLengthOffset], kModOrderEntries);
  for (int p = 0; p < shape.songLength; p++) {
    // libxmp's own skipping of such positions applies.
    if (file[kModOrderOffset + p] >= shape.storedPatterns) return shape;
  }
  shape.samplesStart = kModHeaderBytes + size_t(shape.storedPatterns) * kModPatternBytes;
  if (file.size() < shape.samplesStart + shape.sampleBytes) {
    shape.verdict = ModRewrite::Result::kShort;
    return shape;
  }
  // No positions, nothing to edit (and no pattern to keep): libxmp ends such a song at once.
  // A file libxmp refuses stays refused, whatever patterns the edit would drop.
  shape.editable = shape.songLength > 0 && !StoredPatternsRefused(file, shape.magic, shape.storedPatterns);
  return shape;
}

// The song as rewritten: its order list, and each distinct pattern once,
// numbered in order of first use.
struct RewrittenSong {
  std::map<PatternBytes, int> numberOf;
  std::vector<const PatternBytes*> patterns;  // into numberOf, by number
  std::array<uint8_t, kModOrderEntries> order{};
  int length = 0;
  int endPosition = -1;
  uint8_t restart = 0;
};

uint8_t NumberFor(RewrittenSong& song, const PatternBytes& pattern) {
  auto [it, added] = song.numberOf.try_emplace(pattern, int(song.patterns.size()));
  if (added) song.patterns.push_back(&it->first);
  return uint8_t(it->second);
}

// Every position gets its pattern as it must play there; positions whose edits
// come out the same share one copy.
void BuildOrderList(std::span<const uint8_t> file, const ModShape& shape, const ModRewriteOptions& options,
                    RewrittenSong& song) {
  const bool addEnd = options.playOnce && shape.songLength < kModOrderEntries;
  song.endPosition = addEnd ? shape.songLength : -1;
  for (int p = 0; p < shape.songLength; p++) {
    const uint8_t* source = file.data() + kModHeaderBytes + size_t(file[kModOrderOffset + p]) * kModPatternBytes;
    song.order[p] = NumberFor(song, EditedPattern(source, p, shape.songLength, song.endPosition, options));
  }
  song.length = shape.songLength;
  if (addEnd) song.order[song.length++] = NumberFor(song, PatternBytes{});
}

// libxmp reads an "M.K." restart byte equal to the pattern count as a
// Soundtracker mark and chooses its replay quirks by it: keep that relation
// as it was, now that the pattern count has changed.
void FixRestartByte(std::span<const uint8_t> file, const ModShape& shape, RewrittenSong& song) {
  song.restart = file[kModRestartOffset];
  if (!kLoaderReadsRestartAsSoundtrackerMark || shape.magic != Magic::kMK) return;
  const int newCount = int(song.patterns.size());
  if (song.restart == shape.storedPatterns) {
    song.restart = uint8_t(newCount);
  } else if (song.restart == newCount && song.length < kModOrderEntries) {
    // A spare pattern, named only past the song's end, moves the count off it.
    song.order[kModOrderEntries - 1] = NumberFor(song, SparePattern());
  }
}

// "M.K." with more than 64 patterns is written as "M!K!".
Magic WrittenMagic(const ModShape& shape, const RewrittenSong& song) {
  return shape.magic == Magic::kMK && song.patterns.size() > size_t(kModMaxPatternsMK) ? Magic::kMKPlus : shape.magic;
}

bool LibxmpWouldRefuse(const ModShape& shape, const RewrittenSong& song) {
  if (!LoaderChecksPatterns(WrittenMagic(shape, song))) return false;
  return std::count_if(song.patterns.begin(), song.patterns.end(),
                       [](const PatternBytes* p) { return OddPattern(p->data()); }) > kMaxOddPatterns;
}

std::vector<uint8_t> WriteRewritten(std::span<const uint8_t> file, const ModShape& shape, const RewrittenSong& song) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kModHeaderBytes + song.patterns.size() * kModPatternBytes + shape.sampleBytes);
  auto header = file.first(kModOrderOffset);
  bytes.assign(header.begin(), header.end());
  bytes[kModSongLengthOffset] = uint8_t(song.length);
  bytes[kModRestartOffset] = song.restart;
  bytes.insert(bytes.end(), song.order.begin(), song.order.end());
  std::string_view magic(reinterpret_cast<const char*>(file.data()) + kModMagicOffset, kModMagicBytes);
  if (WrittenMagic(shape, song) != shape.magic) magic = "M!K!";
  bytes.insert(bytes.end(), magic.begin(), magic.end());
  for (const PatternBytes* pattern : song.patterns) bytes.insert(bytes.end(), pattern->begin(), pattern->end());
  auto samples = file.subspan(shape.samplesStart, shape.sampleBytes);
  bytes.insert(bytes.end(), samples.begin(), samples.end());
  return bytes;
}

}  // namespace

ModRewrite RewriteMod(std::span<const uint8_t> file, const ModRewriteOptions& options) {
  ModRewrite out;
  const ModShape shape = MeasureMod(file);
  out.result = shape.verdict;
  if (!shape.editable) return out;

  RewrittenSong song;
  BuildOrderList(file, shape, options, song);
  FixRestartByte(file, shape, song);
  if (LibxmpWouldRefuse(shape, song)) return out;  // as it is: libxmp loads it or not, as it would have

  out.bytes = WriteRewritten(file, shape, song);
  out.result = ModRewrite::Result::kRewritten;
  out.endPosition = song.endPosition;
  return out;
}

}  // namespace music
