#include "tools/modwriter/instruments.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace modwriter {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The silent first word that every sample begins with.
constexpr uint32_t kLead = 2;

// White noise in [-1, 1) from a fixed seed, so every build makes the same drums.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

// Scales the wave so that its loudest point is at `peak`, behind the silent word.
std::vector<int8_t> Quantise(const std::vector<double>& wave, int peak) {
  double loudest = 0;
  for (double v : wave) loudest = std::max(loudest, std::abs(v));
  std::vector<int8_t> data(kLead, 0);
  for (double v : wave) {
    const long level = std::lround(loudest > 0 ? v * peak / loudest : 0);
    data.push_back(static_cast<int8_t>(std::clamp<long>(level, -127, 127)));
  }
  if (data.size() % 2 != 0) data.push_back(0);
  return data;
}

Sample MakeSample(const char* name, std::vector<int8_t> data, uint8_t volume, uint32_t loopStart = 0,
                  uint32_t loopLength = 0) {
  Sample sample;
  sample.name = name;
  sample.data = std::move(data);
  sample.volume = volume;
  sample.loopStart = loopStart;
  sample.loopLength = loopLength;
  return sample;
}

// Sum of harmonics of a cycle `cycle` bytes long, at byte n.
double Harmonics(const std::vector<double>& amplitudes, int cycle, int n) {
  double v = 0;
  for (size_t h = 0; h < amplitudes.size(); ++h) v += amplitudes[h] * std::sin(kTwoPi * (h + 1) * n / cycle);
  return v;
}

// Goes from 1 to 0 over [0, length) with flat ends, so that a timbre that follows it
// arrives at its held state without a kink.
double Settle(int n, int length) {
  if (n >= length) return 0;
  const double x = static_cast<double>(n) / length;
  return 1 - x * x * (3 - 2 * x);
}

// Rises from 0 to 1 over `length` bytes: keeps note starts free of clicks.
double Rise(int n, int length) { return n >= length ? 1.0 : static_cast<double>(n) / length; }

// A held tone: `attackCycles` cycles that move from the `start` harmonics and
// level to the `held` ones, then one looped cycle of the held sound.
Sample HeldTone(const char* name, int cycle, int attackCycles, const std::vector<double>& start,
                const std::vector<double>& held, double startLevel, uint8_t volume) {
  const int attack = attackCycles * cycle;
  std::vector<double> wave;
  for (int n = 0; n < attack + cycle; ++n) {
    const double s = Settle(n, attack);
    std::vector<double> mix(std::max(start.size(), held.size()), 0.0);
    for (size_t h = 0; h < mix.size(); ++h) {
      const double a = h < start.size() ? start[h] : 0.0;
      const double b = h < held.size() ? held[h] : 0.0;
      mix[h] = b + (a - b) * s;
    }
    const double level = (1 + (startLevel - 1) * s) * Rise(n, cycle / 2);
    wave.push_back(level * Harmonics(mix, cycle, n));
  }
  return MakeSample(name, Quantise(wave, 112), volume, kLead + attack, cycle);
}

// A chord with partials given as whole cycles per loop of `loop` bytes; each partial
// has a twin one cycle faster per loop, which beats slowly against it (a chorus).
Sample Chord(const char* name, int loop, const std::vector<std::pair<int, double>>& partials, uint8_t volume) {
  constexpr int kAttack = 1200;  // about 0.15 s at C-2
  std::vector<double> wave;
  for (int n = 0; n < kAttack + loop; ++n) {
    double v = 0;
    for (auto [cycles, amplitude] : partials) {
      v += amplitude * std::sin(kTwoPi * cycles * n / loop);
      v += 0.45 * amplitude * std::sin(kTwoPi * (cycles + 1) * n / loop + 1.0);
    }
    const double x = Rise(n, kAttack);
    wave.push_back(v * x * x);
  }
  return MakeSample(name, Quantise(wave, 110), volume, kLead + kAttack, loop);
}

// Fades the last `length` bytes to silence, so a one-shot sample ends without a click.
void FadeTail(std::vector<double>& wave, int length) {
  const int size = static_cast<int>(wave.size());
  for (int i = 0; i < length && i < size; ++i) wave[size - 1 - i] *= static_cast<double>(i) / length;
}

}  // namespace

Sample LeadInstrument() {
  return HeldTone("lead", 32, 12, {1.0, 0.6, 0.45, 0.3, 0.18, 0.1}, {1.0, 0.42, 0.28, 0.12, 0.08, 0.04}, 1.25, 64);
}

Sample HarpInstrument() {
  constexpr int kCycle = 32;
  constexpr int kLength = 9000;               // about 1.1 s at C-2
  constexpr double kDecay = 0.33 * kRateAtC2;  // of the fundamental, in bytes
  const std::vector<double> amplitudes = {1.0, 0.5, 0.32, 0.2, 0.1, 0.06};
  std::vector<double> wave;
  for (int n = 0; n < kLength; ++n) {
    double v = 0;
    for (size_t h = 0; h < amplitudes.size(); ++h) {
      // Higher partials die sooner, as on a real string.
      const double decay = std::exp(-n * (1.0 + 0.9 * h) / kDecay);
      v += amplitudes[h] * decay * std::sin(kTwoPi * (h + 1) * n / kCycle);
    }
    wave.push_back(v * Rise(n, 8));
  }
  FadeTail(wave, 400);
  return MakeSample("harp", Quantise(wave, 115), 64);
}

Sample BassInstrument() {
  return HeldTone("bass", 128, 16, {1.0, 0.75, 0.55, 0.4, 0.3, 0.22, 0.15, 0.1},
                  {1.0, 0.5, 0.25, 0.12, 0.06}, 1.4, 60);
}

Sample PadMajorInstrument() {
  // A loop of 8192 bytes holds 128 root cycles of 64 bytes; the just intervals
  // (3/2, 2, 5/2, 3) are whole numbers of cycles in it.
  return Chord("pad major", 8192, {{128, 1.0}, {192, 0.55}, {256, 0.45}, {320, 0.4}, {384, 0.22}}, 46);
}

Sample PadMinorInstrument() {
  // The minor tenth (12/5) needs a loop of 10240 bytes: 160 root cycles of 64 bytes.
  return Chord("pad minor", 10240, {{160, 1.0}, {240, 0.55}, {320, 0.45}, {384, 0.4}, {480, 0.22}}, 46);
}

Sample KickInstrument() {
  constexpr int kLength = 2900;  // 0.35 s
  Noise noise;
  std::vector<double> wave;
  double phase = 0;
  for (int n = 0; n < kLength; ++n) {
    const double t = n / kRateAtC2;
    // The pitch drops fast from a knock to a low thump.
    const double hz = 48 + 120 * std::exp(-t / 0.025);
    phase += kTwoPi * hz / kRateAtC2;
    const double click = n < 50 ? 0.25 * noise.Next() * (1 - n / 50.0) : 0.0;
    wave.push_back(std::exp(-t / 0.12) * std::sin(phase) + click);
  }
  FadeTail(wave, 300);
  return MakeSample("kick", Quantise(wave, 120), 64);
}

Sample SnareInstrument() {
  constexpr int kLength = 2100;  // 0.25 s
  Noise noise;
  std::vector<double> wave;
  double previous = 0;
  for (int n = 0; n < kLength; ++n) {
    const double t = n / kRateAtC2;
    const double body = std::exp(-t / 0.035) * (std::sin(kTwoPi * 185 * t) + 0.5 * std::sin(kTwoPi * 330 * t));
    const double white = noise.Next();
    // Half white, half its first difference: bright but not hissing.
    const double rattle = 0.5 * white + 0.35 * (white - previous);
    previous = white;
    wave.push_back(0.6 * body + 0.9 * std::exp(-t / 0.06) * rattle);
  }
  FadeTail(wave, 300);
  return MakeSample("snare", Quantise(wave, 110), 60);
}

Sample HiHatInstrument() {
  constexpr int kLength = 700;  // 0.085 s
  Noise noise;
  std::vector<double> wave;
  double previous = 0;
  for (int n = 0; n < kLength; ++n) {
    const double t = n / kRateAtC2;
    const double white = noise.Next();
    wave.push_back(std::exp(-t / 0.018) * (white - previous));
    previous = white;
  }
  FadeTail(wave, 100);
  return MakeSample("hihat", Quantise(wave, 90), 38);
}

Sample SquareInstrument(int8_t amplitude) {
  std::vector<int8_t> data(kLead, 0);
  for (int n = 0; n < 64; ++n) data.push_back((n % 32) < 16 ? amplitude : static_cast<int8_t>(-amplitude));
  return MakeSample("square", std::move(data), 64, kLead, 64);
}

}  // namespace modwriter
