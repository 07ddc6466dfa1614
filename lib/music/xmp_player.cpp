#include "music/xmp_player.h"

#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <thread>
#include <vector>

#include "music/module_file.h"
#include "music/renderer.h"
#include "music/stream_clock.h"
#include "pc/audio.h"
#include "pc/machine.h"

namespace music {

namespace {

constexpr uint16_t kEndModePlayOnce = 2;
constexpr uint16_t kIgnoreVolumeSlides = 1;
// Stop's fade to rest, and how long it waits for the host to have taken it.
constexpr int kStopFadePerSecond = 250;  // 4 ms
constexpr auto kStopFadeWait = std::chrono::milliseconds(100);
// The join of a skip, spread out.
constexpr int kSplicePerSecond = 500;  // 2 ms
// Blocks of rest after the fade, so that the fade is in the host's buffer
// and not only in ours when the output closes.
constexpr int kRestBlocksBeforeClose = 2;
// The volumes are taken afresh this often within a fill, so that a change is
// heard at its time in the host's stream and not at the next block's edge.
constexpr int kVolumeReadsPerSecond = 1000;  // 1 ms

uint32_t PackVolumes(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) {
  return uint32_t(ch1) | uint32_t(ch2) << 8 | uint32_t(ch3) << 16 | uint32_t(ch4) << 24;
}

ChannelVolumes UnpackVolumes(uint32_t packed) {
  return {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
}

void SayNoOutput(const std::string& why) {
  static bool said = false;  // once a program: a second song has no news
  if (said) return;
  said = true;
  std::fprintf(stderr, "%s: no sound output: %s; the music is silent\n", program_invocation_short_name, why.c_str());
}

}  // namespace

// What the audio thread works on while the output is open.
struct HostStream {
  Renderer* renderer = nullptr;
  const std::atomic<uint32_t>* volumes = nullptr;
  StreamClock clock;
  std::vector<uint8_t> deviceSamples;  // one block, so the audio thread never allocates
  std::atomic<bool> stopping{false};
  int stopFadeSamples = 1;
  int stopFadeLeft = -1;  // samples of the stop's fade still to come; -1 before it
  std::atomic<int64_t> restSamples{0};  // handed over after the fade
  size_t volumeGrain = 1;               // samples between two reads of the volumes
  // A skip joins two places of the song: the step between them is spread
  // over a few milliseconds so that the join does not click.
  int16_t lastSample = 0;
  int spliceSamples = 1;
  int spliceLeft = 0;
  int32_t spliceOffset = 0;
  bool spliceStarting = false;
};

namespace {

// Renders `count` samples of the music and drops them.
void SkipMusic(HostStream& stream, const ChannelVolumes& volumes, int64_t count) {
  while (count > 0) {
    size_t n = size_t(std::min<int64_t>(count, int64_t(stream.deviceSamples.size())));
    RenderBlock(*stream.renderer, volumes, std::span<uint8_t>(stream.deviceSamples.data(), n));
    count -= int64_t(n);
  }
}

void FillHostBlock(HostStream& stream, std::span<int16_t> block, pc::AudioClock::time_point heardAt) {
  int64_t missed = SamplesMissed(stream.clock, heardAt);
  if (missed > 0) {
    SkipMusic(stream, UnpackVolumes(stream.volumes->load(std::memory_order_acquire)), missed);
    Taken(stream.clock, missed);
    stream.spliceStarting = true;
  }
  if (stream.stopping.load(std::memory_order_acquire) && stream.stopFadeLeft < 0) {
    stream.stopFadeLeft = stream.stopFadeSamples;
  }
  size_t done = 0;
  while (done < block.size()) {
    size_t n = std::min({block.size() - done, stream.deviceSamples.size(), stream.volumeGrain});
    ChannelVolumes volumes = UnpackVolumes(stream.volumes->load(std::memory_order_acquire));
    std::span<uint8_t> device(stream.deviceSamples.data(), n);
    RenderBlock(*stream.renderer, volumes, device);
    for (size_t i = 0; i < n; i++) {
      int32_t sample = HostSample(device[i]);
      if (stream.spliceStarting) {
        stream.spliceStarting = false;
        stream.spliceOffset = stream.lastSample - sample;
        stream.spliceLeft = stream.spliceSamples;
      }
      if (stream.spliceLeft > 0) {
        sample += stream.spliceOffset * stream.spliceLeft / stream.spliceSamples;
        stream.spliceLeft--;
      }
      if (stream.stopFadeLeft >= 0) {
        sample = sample * stream.stopFadeLeft / stream.stopFadeSamples;
        if (stream.stopFadeLeft > 0) stream.stopFadeLeft--;
      }
      block[done + i] = int16_t(std::clamp<int32_t>(sample, INT16_MIN, INT16_MAX));
      stream.lastSample = block[done + i];
    }
    done += n;
  }
  Taken(stream.clock, int64_t(block.size()));
  if (stream.stopFadeLeft == 0) stream.restSamples.fetch_add(int64_t(block.size()), std::memory_order_release);
}

}  // namespace

XmpMusicPlayer::XmpMusicPlayer() = default;

XmpMusicPlayer::~XmpMusicPlayer() { Stop(); }

void XmpMusicPlayer::Init() {
  audioPresent_ = pc::machine.audio != nullptr && pc::machine.audio->Present();
}

void XmpMusicPlayer::SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) {
  // Read by the audio thread within a millisecond of its stream.
  volumes_.store(PackVolumes(ch1, ch2, ch3, ch4), std::memory_order_release);
}

void XmpMusicPlayer::Play(uint16_t& status, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides,
                          uint16_t endMode, const std::string& moduleName) {
  if (Playing()) {
    status = pc::kMusicAlreadyPlaying;
    return;
  }
  ModuleFile file = ReadModuleFile(moduleName);
  if (file.status != pc::kMusicPlaying) {
    status = file.status;
    return;
  }
  RenderSettings settings;
  settings.device = DeviceFromCode(device);
  settings.mixRate = std::clamp<int>(mixRate, XMP_MIN_SRATE, XMP_MAX_SRATE);
  settings.playOnce = endMode == kEndModePlayOnce;
  settings.ignoreVolumeSlides = ignoreVolumeSlides == kIgnoreVolumeSlides;

  std::unique_ptr<Renderer> renderer(new (std::nothrow) Renderer);
  std::unique_ptr<HostStream> stream(new (std::nothrow) HostStream);
  if (!renderer || !stream) {
    status = pc::kMusicNoMemory;
    return;
  }
  status = StartRenderer(*renderer, file.bytes, settings);
  if (status != pc::kMusicPlaying) return;
  file.bytes = {};  // libxmp holds its own copy of the module now
  renderer_ = std::move(renderer);

  if (settings.device == Device::kNone) return;
  pc::AudioOut* audio = pc::machine.audio;
  if (!audioPresent_) {
    SayNoOutput(audio ? audio->Problem() : "no audio output");
    return;
  }
  int blockSamples = BlockSamples(settings.mixRate);
  try {
    stream->deviceSamples.resize(size_t(blockSamples));
  } catch (const std::bad_alloc&) {
    return;  // as an output that does not open: the music plays silently
  }
  stream->renderer = renderer_.get();
  stream->volumes = &volumes_;
  stream->clock = StreamClockFor(settings.mixRate, blockSamples);
  stream->stopFadeSamples = std::max(1, settings.mixRate / kStopFadePerSecond);
  stream->spliceSamples = std::max(1, settings.mixRate / kSplicePerSecond);
  stream->volumeGrain = size_t(std::max(1, settings.mixRate / kVolumeReadsPerSecond));
  HostStream* playing = stream.get();
  auto fill = [playing](std::span<int16_t> block, pc::AudioClock::time_point heardAt) {
    FillHostBlock(*playing, block, heardAt);
  };
  // An output that does not open leaves the music silent, as with no output at all.
  if (audio->Open(settings.mixRate, blockSamples, fill)) {
    audio_ = audio;
    stream_ = std::move(stream);
  } else {
    SayNoOutput(audio->Problem());
  }
}

void XmpMusicPlayer::Stop() {
  if (!Playing()) return;
  if (audio_) {
    stream_->stopping.store(true, std::memory_order_release);
    auto deadline = pc::AudioClock::now() + kStopFadeWait;
    int64_t rest = int64_t{kRestBlocksBeforeClose} * int64_t(stream_->deviceSamples.size());
    while (stream_->restSamples.load(std::memory_order_acquire) < rest &&
           pc::AudioClock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio_->Close();  // the fill callback has returned for the last time
    audio_ = nullptr;
    stream_.reset();
  }
  renderer_.reset();
}

}  // namespace music
