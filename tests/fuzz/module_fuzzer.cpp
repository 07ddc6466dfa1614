// The music player's module loading: the file read whole (ReadModuleFile), our
// rewrite of the MOD's events with each combination of options (RewriteMod),
// then libxmp loading and rendering on each sound device (StartRenderer,
// RenderBlock), a few seconds of audio at most, so that one input stays fast.
//
// Input: the module file itself, named as titleshow names it. Besides libFuzzer's
// own byte mutations, a third of the mutations edit the MOD layout as a whole
// (magic, song length, restart byte, order list, effects, whole patterns,
// sample lengths): with libxmp not instrumented, the byte mutations alone
// rarely reach the layouts the rewrite has to get right.
#include <xmp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "music/device_output.h"
#include "music/mod_layout.h"
#include "music/module_file.h"
#include "music/module_rewrite.h"
#include "music/renderer.h"
#include "pc/music.h"

namespace {

constexpr const char* kModuleFile = "dat_000c.dat";
constexpr int kMixRate = 10000;                 // titleshow's mixRate
constexpr size_t kBlockSamples = music::BlockSamples(kMixRate);
constexpr int kBlocks = music::kBlocksPerSecond;  // one second on each device

using music::ModRewrite;
using namespace music;  // the MOD layout: kMod...

// What libxmp makes of a module's bytes, loaded on their own.
struct XmpView {
  bool loaded = false;
  int channels = 0;
  int instruments = 0;
};

XmpView LoadWithXmp(std::span<const uint8_t> bytes) {
  XmpView view;
  xmp_context xmp = xmp_create_context();
  if (!xmp) return view;
  if (xmp_load_module_from_memory(xmp, bytes.data(), long(bytes.size())) == 0) {
    xmp_module_info info;
    xmp_get_module_info(xmp, &info);
    view.loaded = true;
    view.channels = info.mod->chn;
    view.instruments = info.mod->ins;
    xmp_release_module(xmp);
  }
  xmp_free_context(xmp);
  return view;
}

// A module that libxmp loads as it is must still load after our rewrite, as the
// same four-channel module: the rewrite edits only what it reads as four channels.
void CheckRewriteLoads(const XmpView& original, const ModRewrite& r) {
  if (r.result != ModRewrite::Result::kRewritten || !original.loaded) return;
  if (original.channels != 4) fuzz_support::Violated("rewrote a module that libxmp does not read as four channels");
  XmpView rewritten = LoadWithXmp(r.bytes);
  if (!rewritten.loaded) fuzz_support::Violated("libxmp loads the module but not our rewrite of it");
  if (rewritten.channels != 4 || rewritten.instruments != original.instruments) {
    fuzz_support::Violated("libxmp reads our rewrite as a different module");
  }
}

void CheckRewrite(std::span<const uint8_t> file, const music::ModRewriteOptions& options, const ModRewrite& r) {
  if (r.result != ModRewrite::Result::kRewritten) {
    if (!r.bytes.empty() || r.endPosition != -1) fuzz_support::Violated("a module left as it is has rewrite output");
    return;
  }
  const std::vector<uint8_t>& out = r.bytes;
  if (out.size() < size_t(kModHeaderBytes)) fuzz_support::Violated("rewritten module shorter than its header");
  // The title and the 31 sample headers pass unchanged.
  if (std::memcmp(out.data(), file.data(), kModSongLengthOffset) != 0) {
    fuzz_support::Violated("rewrite changed the sample headers");
  }
  int songLength = out[kModSongLengthOffset];
  if (songLength > kModOrderEntries) fuzz_support::Violated("rewritten song longer than the order list");
  int largest = 0;
  for (int i = 0; i < kModOrderEntries; i++) largest = std::max<int>(largest, out[kModOrderOffset + i]);
  size_t patternBytes = out.size() - kModHeaderBytes;
  if (patternBytes < size_t(largest + 1) * kModPatternBytes) {
    fuzz_support::Violated("rewritten order list names a pattern that is not stored");
  }
  if (options.playOnce) {
    // The end marker is the position appended last, or there is no room for one.
    if (r.endPosition != -1 ? r.endPosition != songLength - 1 : songLength != kModOrderEntries) {
      fuzz_support::Violated("the end marker is not the last position");
    }
  } else if (r.endPosition != -1) {
    fuzz_support::Violated("an end marker without playOnce");
  }
  // No position jump left that goes back or onto its own position, no volume slide when they are stripped.
  for (int p = 0; p < songLength; p++) {
    const uint8_t* pattern = out.data() + kModHeaderBytes + size_t(out[kModOrderOffset + p]) * kModPatternBytes;
    for (int at = 0; at < kModPatternBytes; at += kModEventBytes) {
      uint8_t effect = pattern[at + 2] & 0x0F, param = pattern[at + 3];
      if (options.stripVolumeSlides && effect == kModEffectVolumeSlide) {
        fuzz_support::Violated("a volume slide survived");
      }
      if (options.playOnce && effect == kModEffectPositionJump && param <= p) {
        fuzz_support::Violated("a backward jump survived");
      }
    }
  }
}

void Render(std::span<const uint8_t> file, const music::RenderSettings& settings) {
  music::Renderer renderer;
  uint16_t status = music::StartRenderer(renderer, file, settings);
  if (status != pc::kMusicPlaying) {
    if (status != pc::kMusicNoFile && status != pc::kMusicNoMemory) fuzz_support::Violated("unknown start status");
    return;
  }
  std::vector<uint8_t> block(kBlockSamples);
  for (int b = 0; b < kBlocks; b++) {
    bool overBefore = music::SongOver(renderer);
    // Full volume first, then the channels apart, then a fade as titleshow's.
    uint8_t v = b < 20 ? 255 : uint8_t(std::max(0, 255 - 9 * (b - 20)));
    music::ChannelVolumes volumes = b < 10 ? music::ChannelVolumes{255, 255, 255, 255}
                                    : b < 20 ? music::ChannelVolumes{255, 64, 0, 128}
                                             : music::ChannelVolumes{v, v, v, v};
    size_t song = music::RenderBlock(renderer, volumes, block);
    if (song > block.size()) fuzz_support::Violated("more song samples than the block holds");
    if (overBefore && song != 0) fuzz_support::Violated("song samples after the song was over");
    const uint8_t rest = music::DeviceSample(music::DeviceOutputFor(settings.device, settings.mixRate), 0);
    for (size_t i = song; i < block.size(); i++) {
      if (block[i] != rest) fuzz_support::Violated("the block after the song is not silence");
    }
    if (music::SongOver(renderer)) break;
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand rng(seed);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  if (size < size_t(kModHeaderBytes) || pick(3) != 0) return LLVMFuzzerMutate(data, size, maxSize);
  constexpr size_t kLength = kModSongLengthOffset, kRestart = kModRestartOffset, kOrder = kModOrderOffset,
                   kMagic = kModMagicOffset, kPatterns = kModHeaderBytes;
  size_t stored = 0;  // as libxmp's MOD loader counts them
  for (int i = 0; i < kModOrderEntries && data[kOrder + i] <= 0x7F; i++) {
    stored = std::max<size_t>(stored, data[kOrder + i] + 1u);
  }
  stored = std::max<size_t>(stored, 1);
  switch (pick(8)) {
    case 0: {
      static const char* const kMagics[] = {"M.K.", "M!K!", "FLT4", "4CHN", "8CHN", "FLT8", "6CHN"};
      std::memcpy(data + kMagic, kMagics[pick(std::size(kMagics))], kModMagicBytes);
      break;
    }
    case 1: {
      const uint8_t lengths[] = {0, 1, uint8_t(1 + pick(127)), 127, 128, uint8_t(rng())};
      data[kLength] = lengths[pick(std::size(lengths))];
      break;
    }
    case 2: {
      const uint8_t restarts[] = {0, 0x78, 0x7F, uint8_t(stored), uint8_t(stored + 1), uint8_t(rng())};
      data[kRestart] = restarts[pick(std::size(restarts))];
      break;
    }
    case 3: {
      const uint8_t entries[] = {uint8_t(pick(stored)), uint8_t(pick(stored + 1)), uint8_t(pick(128)), uint8_t(0x80 | rng())};
      data[kOrder + pick(kModOrderEntries)] = entries[pick(std::size(entries))];
      break;
    }
    case 4: {  // an effect in some event of the stored patterns
      size_t events = std::min(stored * kModPatternBytes, size - kPatterns) / kModEventBytes;
      if (events == 0) break;
      uint8_t* event = data + kPatterns + kModEventBytes * pick(events);
      const uint8_t effects[] = {0xA, 0xB, 0xB, 0xD, 0xF, 0xE, uint8_t(pick(16))};
      event[2] = uint8_t((event[2] & 0xF0) | effects[pick(std::size(effects))]);
      event[3] = pick(2) ? uint8_t(pick(stored + 2)) : uint8_t(rng());
      break;
    }
    case 5: {  // a pattern more: a copy of another, or empty, at a pattern boundary
      if (size + kModPatternBytes > maxSize) break;
      size_t at = kPatterns + kModPatternBytes * pick(stored + 1);
      if (at > size) at = size;
      std::vector<uint8_t> block(kModPatternBytes, 0);
      size_t from = kPatterns + kModPatternBytes * pick(stored);
      if (pick(2) && from + block.size() <= size) std::memcpy(block.data(), data + from, block.size());
      std::memmove(data + at + block.size(), data + at, size - at);
      std::memcpy(data + at, block.data(), block.size());
      size += block.size();
      break;
    }
    case 6: {  // a pattern less
      size_t at = kPatterns + kModPatternBytes * pick(stored);
      if (at + kModPatternBytes > size) break;
      std::memmove(data + at, data + at + kModPatternBytes, size - at - kModPatternBytes);
      size -= kModPatternBytes;
      break;
    }
    case 7: {  // a sample's length in words, its finetune and volume
      uint8_t* header = data + kModSampleHeadersOffset + kModSampleHeaderBytes * pick(kModSamples);
      const uint16_t words[] = {0, 1, uint16_t(pick(64)), uint16_t(pick(0x10000))};
      uint16_t length = words[pick(std::size(words))];
      header[kModSampleLengthAt] = uint8_t(length >> 8);
      header[kModSampleLengthAt + 1] = uint8_t(length);
      if (pick(2)) {
        header[kModSampleFinetuneAt] = pick(2) ? 0 : uint8_t(pick(16));
        header[kModSampleVolumeAt] = pick(2) ? 64 : uint8_t(pick(0x42));
      }
      break;
    }
  }
  return size;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::EnterPrivateDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteInput(kModuleFile, data, size);
  music::ModuleFile file = music::ReadModuleFile(kModuleFile);
  if (size == 0) {
    if (file.status != pc::kMusicNoFile) fuzz_support::Violated("an empty module file was read");
    return 0;
  }
  if (file.status != pc::kMusicPlaying) fuzz_support::Violated("a module file was not read");
  if (file.bytes.size() != size || std::memcmp(file.bytes.data(), data, size) != 0) {
    fuzz_support::Violated("the module read differs from the file");
  }

  const XmpView original = LoadWithXmp(file.bytes);
  for (bool playOnce : {false, true}) {
    for (bool stripVolumeSlides : {false, true}) {
      music::ModRewriteOptions options{playOnce, stripVolumeSlides};
      ModRewrite rewrite = music::RewriteMod(file.bytes, options);
      CheckRewrite(file.bytes, options, rewrite);
      CheckRewriteLoads(original, rewrite);
      for (music::Device device : {music::Device::kSoundBlaster, music::Device::kSpeaker, music::Device::kNone}) {
        music::RenderSettings settings;
        settings.device = device;
        settings.mixRate = kMixRate;
        settings.playOnce = playOnce;
        settings.ignoreVolumeSlides = stripVolumeSlides;
        Render(file.bytes, settings);
      }
    }
  }
  return 0;
}
