// The four-channel, 31-instrument ProTracker MOD file as ProTracker writes it
// and libxmp's loaders read it. Numbers in the file are big-endian.
#pragma once

#include <cstdint>

namespace music {

constexpr int kModTitleBytes = 20;  // the song's name opens the file

// 31 sample headers of 30 bytes follow the title.
constexpr int kModSamples = 31;
constexpr int kModSampleHeadersOffset = 20;
constexpr int kModSampleHeaderBytes = 30;
// Within a sample header; lengths and loop points count 16-bit words.
constexpr int kModSampleNameBytes = 22;
constexpr int kModSampleLengthAt = 22;
constexpr int kModSampleFinetuneAt = 24;  // a signed nibble
constexpr int kModSampleVolumeAt = 25;    // 0..64
constexpr int kModSampleLoopStartAt = 26;
constexpr int kModSampleLoopLengthAt = 28;  // 1 word means no loop

constexpr int kModSongLengthOffset = 950;
// ProTracker writes 7Fh here; others a restart position or the pattern count.
constexpr int kModRestartOffset = 951;
constexpr int kModOrderOffset = 952;
constexpr int kModOrderEntries = 128;  // the order list's fixed size
constexpr int kModMagicOffset = 1080;  // "M.K.", "M!K!", "FLT4", "4CHN", ...
constexpr int kModMagicBytes = 4;
constexpr int kModHeaderBytes = 1084;  // title, sample headers, order list, magic

// The patterns follow the header, then the sample data in sample order.
constexpr int kModChannels = 4;
constexpr int kModRows = 64;
constexpr int kModEventBytes = 4;  // sample high nibble + period, period, sample low nibble + effect, parameter
constexpr int kModPatternBytes = kModRows * kModChannels * kModEventBytes;  // 1024
constexpr int kModMaxPatternsMK = 64;  // "M.K." promises at most 64; "M!K!" marks more

constexpr uint8_t kModEffectVolumeSlide = 0xA;
constexpr uint8_t kModEffectPositionJump = 0xB;

}  // namespace music
