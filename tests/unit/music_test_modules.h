// Small modules for the music player's tests, built with modwriter, and a
// helper that renders one the way the player does.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "music/renderer.h"
#include "tools/modwriter/modwriter.h"

namespace music_test {

// At the default speed 6 and 125 BPM a tick is 200 samples at 10000 Hz.
constexpr int kRate = 10000;
constexpr int kSamplesPerRow = 6 * 200;
constexpr int kRowsPerPattern = 64;

enum class Wave { kSquare, kSaw };

// A looped wave at full volume as instrument 1: it sounds until the next note,
// never near the rest level (square) or through every level (saw).
inline modwriter::Sample LoopedWave(Wave wave) {
  modwriter::Sample s;
  s.name = wave == Wave::kSquare ? "square" : "saw";
  s.volume = 64;
  int length = wave == Wave::kSquare ? 64 : 256;
  for (int i = 0; i < length; i++) {
    s.data.push_back(int8_t(wave == Wave::kSquare ? (i < length / 2 ? 127 : -128) : i - 128));
  }
  s.loopStart = 0;
  s.loopLength = uint32_t(length);
  return s;
}

inline modwriter::Note NoteOn(int note) { return modwriter::Note{modwriter::PeriodOf(note), 1, 0, 0}; }

inline modwriter::Note Effect(uint8_t effect, uint8_t param) { return modwriter::Note{0, 0, effect, param}; }

// `patterns` patterns, each starting a note of its own on channel 1 at row 0.
inline modwriter::Module NotePerPattern(int patterns, Wave wave = Wave::kSquare) {
  modwriter::Module m;
  m.title = "test";
  m.samples[0] = LoopedWave(wave);
  m.patterns.resize(size_t(patterns));
  for (int p = 0; p < patterns; p++) m.patterns[size_t(p)][0][0] = NoteOn(12 + p % 24);
  return m;
}

// One pattern in which the same note starts on the given channels (0..3) at row 0.
inline modwriter::Module NoteOnChannels(std::vector<int> channels, Wave wave = Wave::kSquare) {
  modwriter::Module m = NotePerPattern(1, wave);
  m.patterns[0][0][0] = {};
  for (int ch : channels) m.patterns[0][0][size_t(ch)] = NoteOn(12);
  m.order = {0};
  return m;
}

struct Rendering {
  int status = -1;
  std::vector<uint8_t> samples;  // the device's output, the song and `extraSeconds` after it
  size_t songSamples = 0;        // as RenderBlock reported them
  bool over = false;
};

inline Rendering Render(const std::vector<uint8_t>& file, music::RenderSettings settings,
                        music::ChannelVolumes volumes = {255, 255, 255, 255}, int extraSeconds = 2,
                        int maxSeconds = 120) {
  Rendering out;
  music::Renderer renderer;
  out.status = music::StartRenderer(renderer, file, settings);
  if (out.status != 0) return out;
  std::vector<uint8_t> block(size_t(music::BlockSamples(settings.mixRate)));
  size_t limit = size_t(maxSeconds) * size_t(settings.mixRate);
  size_t after = 0;
  while (out.samples.size() < limit) {
    if (music::SongOver(renderer) && after >= size_t(extraSeconds) * size_t(settings.mixRate)) break;
    out.songSamples += music::RenderBlock(renderer, volumes, block);
    out.samples.insert(out.samples.end(), block.begin(), block.end());
    if (music::SongOver(renderer)) after += block.size();
  }
  out.over = music::SongOver(renderer);
  return out;
}

inline music::RenderSettings SoundBlasterOnce() {
  music::RenderSettings s;
  s.device = music::Device::kSoundBlaster;
  s.mixRate = kRate;
  s.playOnce = true;
  return s;
}

// One past the last sample that stands off the rest level.
inline size_t AudibleLength(const std::vector<uint8_t>& samples, size_t from = 0) {
  size_t end = from;
  for (size_t i = from; i < samples.size(); i++) {
    if (std::abs(int(samples[i]) - 128) > 2) end = i + 1;
  }
  return end;
}

inline int Peak(const std::vector<uint8_t>& samples, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < to && i < samples.size(); i++) peak = std::max(peak, std::abs(int(samples[i]) - 128));
  return peak;
}

}  // namespace music_test
