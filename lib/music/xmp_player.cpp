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
#include "music/volume_schedule.h"
#include "pc/audio.h"
#include "pc/machine.h"
#include "pc/program_name.h"
#include "pc/video.h"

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
  std::fprintf(stderr, "%s: no sound output: %s; the music is silent\n", pc::ProgramName(), why.c_str());
}

}  // namespace

// One sample handed to the host, as a refill needs it: the mix before the
// volume, and what the join of a skip added to it.
struct Queued {
  int16_t mix = 0;
  int32_t splice = 0;
};

// What the audio thread works on while the output is open. A refill works on
// it too, from the program's thread, but never at the same time as a fill.
struct HostStream {
  Renderer* renderer = nullptr;
  VolumeSchedule* volumes = nullptr;
  StreamClock clock;
  std::vector<int16_t> mixSamples;  // one block, so the audio thread never allocates
  int64_t written = 0;              // samples handed to the host
  // The last samples handed over, at written % size, for a refill.
  std::vector<Queued> history;
  std::atomic<bool> stopping{false};
  int stopFadeSamples = 1;
  int64_t stopFadeFrom = -1;            // the host's sample where the stop's fade begins; -1 before it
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
    size_t n = size_t(std::min<int64_t>(count, int64_t(stream.mixSamples.size())));
    RenderMix(*stream.renderer, volumes, std::span<int16_t>(stream.mixSamples.data(), n));
    count -= int64_t(n);
  }
}

// The host's sample `index` as it is to be heard now: fills and refills make
// it alike, so a refill at the volume a fill had gives the same samples.
int16_t HostSampleAt(const HostStream& stream, const Queued& queued, int loudest, int64_t index) {
  int32_t sample = HostSample(DeviceLevel(*stream.renderer, queued.mix, loudest)) + queued.splice;
  if (stream.stopFadeFrom >= 0 && index >= stream.stopFadeFrom) {
    int64_t left = std::max<int64_t>(0, stream.stopFadeSamples - (index - stream.stopFadeFrom));
    sample = int32_t(sample * left / stream.stopFadeSamples);
  }
  return int16_t(std::clamp<int32_t>(sample, INT16_MIN, INT16_MAX));
}

void NoteRest(HostStream& stream) {
  if (stream.stopFadeFrom < 0) return;
  int64_t rest = std::max<int64_t>(0, stream.written - (stream.stopFadeFrom + stream.stopFadeSamples));
  stream.restSamples.store(rest, std::memory_order_release);
}

void FillHostBlock(HostStream& stream, std::span<int16_t> block, pc::AudioClock::time_point heardAt) {
  int64_t missed = SamplesMissed(stream.clock, heardAt, int64_t(block.size()));
  // What is filled now is heard no sooner than now, whatever an output's own
  // clock says (a file's runs behind the machine's when its writer is late).
  pc::AudioClock::time_point volumesAt = std::max(heardAt, pc::AudioClock::now());
  if (missed > 0) {
    SkipMusic(stream, UnpackVolumes(stream.volumes->At(volumesAt)), missed);
    Taken(stream.clock, missed);
    stream.spliceStarting = true;
  }
  if (stream.stopping.load(std::memory_order_acquire) && stream.stopFadeFrom < 0) {
    stream.stopFadeFrom = stream.written;
  }
  size_t done = 0;
  while (done < block.size()) {
    size_t n = std::min({block.size() - done, stream.mixSamples.size(), stream.volumeGrain});
    std::chrono::duration<double> after(double(done) / stream.clock.rate);
    ChannelVolumes volumes =
        UnpackVolumes(stream.volumes->At(volumesAt + std::chrono::duration_cast<pc::AudioClock::duration>(after)));
    int loudest = LoudestVolume(volumes);
    RenderMix(*stream.renderer, volumes, std::span<int16_t>(stream.mixSamples.data(), n));
    for (size_t i = 0; i < n; i++) {
      Queued queued{stream.mixSamples[i], 0};
      if (stream.spliceStarting) {
        stream.spliceStarting = false;
        stream.spliceOffset = stream.lastSample - HostSample(DeviceLevel(*stream.renderer, queued.mix, loudest));
        stream.spliceLeft = stream.spliceSamples;
      }
      if (stream.spliceLeft > 0) {
        queued.splice = stream.spliceOffset * stream.spliceLeft / stream.spliceSamples;
        stream.spliceLeft--;
      }
      int16_t sample = HostSampleAt(stream, queued, loudest, stream.written);
      stream.history[size_t(stream.written) % stream.history.size()] = queued;
      stream.written++;
      block[done + i] = sample;
      stream.lastSample = sample;
    }
    done += n;
  }
  Taken(stream.clock, int64_t(block.size()));
  NoteRest(stream);
}

// Redoes what the host holds from its sample `first` on at the volumes (and
// the stop) as they are now. Only the loudest channel's volume is applied
// again: the channels' ratios were mixed in by libxmp and change from the
// next fill on.
size_t RefillHostBlock(HostStream& stream, std::span<int16_t> block, int64_t first) {
  int64_t oldest = std::max<int64_t>(0, stream.written - int64_t(stream.history.size()));
  size_t kept = size_t(std::clamp<int64_t>(oldest - first, 0, int64_t(block.size())));
  int64_t from = first + int64_t(kept);
  if (stream.stopping.load(std::memory_order_acquire) && (stream.stopFadeFrom < 0 || stream.stopFadeFrom > from)) {
    stream.stopFadeFrom = from;
  }
  int loudest = LoudestVolume(UnpackVolumes(stream.volumes->Latest()));
  for (size_t i = kept; i < block.size(); i++) {
    int64_t index = first + int64_t(i);
    Queued queued = index < stream.written ? stream.history[size_t(index) % stream.history.size()] : Queued{};
    block[i] = HostSampleAt(stream, queued, loudest, index);
  }
  if (!block.empty() && first + int64_t(block.size()) == stream.written) stream.lastSample = block.back();
  NoteRest(stream);
  return kept;
}

}  // namespace

XmpMusicPlayer::XmpMusicPlayer() = default;

XmpMusicPlayer::~XmpMusicPlayer() { Stop(); }

void XmpMusicPlayer::Init() {
  audioPresent_ = pc::machine.audio != nullptr && pc::machine.audio->Present();
}

void XmpMusicPlayer::SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) {
  // Heard when the latest palette upload reaches the screen: in a fade, the
  // picture's step it goes with. The audio thread takes it in at the sample
  // heard then; what an output holds queued already is redone from there.
  uint32_t packed = PackVolumes(ch1, ch2, ch3, ch4);
  if (volumes_.exchange(packed, std::memory_order_acq_rel) == packed) return;
  pc::AudioClock::time_point at = pc::machine.video ? pc::machine.video->UploadShownAt() : pc::AudioClock::now();
  schedule_.Add(packed, at);
  if (audio_) Requeue(at);
}

void XmpMusicPlayer::Requeue(pc::AudioClock::time_point from) {
  HostStream* playing = stream_.get();
  auto refill = [playing](std::span<int16_t> block, int64_t first) { return RefillHostBlock(*playing, block, first); };
  audio_->Requeue(refill, from);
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
    stream->mixSamples.resize(size_t(blockSamples));
    stream->history.resize(size_t(int64_t{settings.mixRate} * pc::kMostRefillMs / 1000));
  } catch (const std::bad_alloc&) {
    return;  // as an output that does not open: the music plays silently
  }
  stream->renderer = renderer_.get();
  schedule_.Reset(volumes_.load(std::memory_order_acquire));
  stream->volumes = &schedule_;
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
    Requeue(pc::AudioClock::now());  // the fade, at once where an output holds much
    auto deadline = pc::AudioClock::now() + kStopFadeWait;
    int64_t rest = int64_t{kRestBlocksBeforeClose} * int64_t(stream_->mixSamples.size());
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
