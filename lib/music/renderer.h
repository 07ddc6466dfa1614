// The music itself, with no audio device: a module rendered by libxmp, the
// channel volumes applied, the song's end detected, and the result converted
// to one sound device's samples. The player runs it on the audio thread;
// modrender and the tests run it directly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "music/device_output.h"

namespace music {

constexpr int kChannels = 4;

// The music is rendered in blocks of 20 ms, and an output that takes fixed
// blocks (SDL's) is opened with them, as its margin against a busy machine
// (docs/measurements.md); the player takes the channel volumes every
// millisecond within a block.
constexpr int kBlocksPerSecond = 50;
constexpr int BlockSamples(int mixRate) { return mixRate / kBlocksPerSecond; }
// One channel's volume: 255 full, 0 silent; the channel sounds at v / 256.
using ChannelVolumes = std::array<uint8_t, kChannels>;

struct RenderSettings {
  Device device = Device::kNone;
  int mixRate = 10000;             // within libxmp's 4000..49170
  bool playOnce = true;            // endMode 2: once through, then silence
  bool ignoreVolumeSlides = false;
};

struct XmpContextRelease {
  void operator()(char* context) const;
};

struct Renderer {
  std::unique_ptr<char, XmpContextRelease> xmp;  // an xmp_context, playing
  DeviceOutput output;
  bool playOnce = true;
  int endPosition = -1;        // the position that marks the end (see RewriteMod), -1 none
  int lastPosition = 0;
  bool ended = false;          // no more of the song: only the fade to rest and silence
  std::vector<int16_t> pending;  // mixed, unscaled samples not yet delivered
  size_t pendingNext = 0;
  int16_t lastSample = 0;
  int declickSamples = 1;
  std::array<int, kChannels> channelPercent{-1, -1, -1, -1};  // as last given to libxmp
};

// Loads the module file's bytes and starts the song. Returns a pc::MusicStatus:
// kMusicPlaying, kMusicNoFile (short, or not a module libxmp loads) or
// kMusicNoMemory.
uint16_t StartRenderer(Renderer& renderer, std::span<const uint8_t> moduleFile, const RenderSettings& settings);

// Fills `out` with the device's samples at the given volumes. Returns how many
// of them still belong to the song; the rest is silence (128).
size_t RenderBlock(Renderer& renderer, const ChannelVolumes& volumes, std::span<uint8_t> out);

// RenderBlock in two halves, for a player that keeps the mix to scale it
// again: the next samples mixed with the channels' ratios to the loudest of
// `volumes` but not yet at its level (the rest after the song is 0), then one
// such sample at the loudest channel's volume as the device makes it.
size_t RenderMix(Renderer& renderer, const ChannelVolumes& volumes, std::span<int16_t> mix);
uint8_t DeviceLevel(const Renderer& renderer, int16_t mix, int loudestVolume);
int LoudestVolume(const ChannelVolumes& volumes);

// The song is over and only silence follows.
bool SongOver(const Renderer& renderer);

}  // namespace music
