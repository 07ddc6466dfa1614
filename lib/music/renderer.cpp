#include "music/renderer.h"

#include <xmp.h>

#include <algorithm>
#include <new>
#include <utility>

#include "music/module_rewrite.h"
#include "pc/music.h"

namespace music {

namespace {

// libxmp's channel volume is a percentage.
constexpr int kXmpFullChannel = 100;
// The fade from the last sample of the song to rest, so the end does not click.
constexpr int kDeclickPerSecond = 250;  // 4 ms

// The loudest channel is applied exactly by scaling the mixed signal (see
// DeviceLevel); the others keep their ratio to it through libxmp's channel
// volumes, which is exact when all four are equal (every channel at 100 %).
void SetChannelRatios(Renderer& renderer, const ChannelVolumes& volumes) {
  int loudest = LoudestVolume(volumes);
  for (int ch = 0; ch < kChannels; ch++) {
    int percent = loudest == 0 ? kXmpFullChannel : (volumes[ch] * kXmpFullChannel + loudest / 2) / loudest;
    if (percent != renderer.channelPercent[ch]) {
      xmp_channel_vol(renderer.xmp.get(), ch, percent);
      renderer.channelPercent[ch] = percent;
    }
  }
}

// After the rewrite for endMode 2 the song only moves forward, so libxmp
// arriving at the end marker, going back, or counting a loop all mean the
// order list has been played once.
bool SongEndsAt(const Renderer& renderer, const xmp_frame_info& info) {
  if (renderer.endPosition >= 0) return info.pos == renderer.endPosition || info.pos < renderer.lastPosition;
  return info.loop_count > 0 || info.pos < renderer.lastPosition;
}

// The next tick of the song into `pending`, or, when the song has just ended,
// the declick fade instead (that tick already lies past the song's end).
void NextTick(Renderer& renderer) {
  renderer.pending.clear();
  renderer.pendingNext = 0;
  int played = xmp_play_frame(renderer.xmp.get());
  xmp_frame_info info;
  xmp_get_frame_info(renderer.xmp.get(), &info);
  if (played < 0 || (renderer.playOnce && SongEndsAt(renderer, info))) {
    renderer.ended = true;
    for (int k = 1; k <= renderer.declickSamples; k++) {
      renderer.pending.push_back(int16_t(renderer.lastSample * (renderer.declickSamples - k) / renderer.declickSamples));
    }
    return;
  }
  renderer.lastPosition = info.pos;
  auto* samples = static_cast<const int16_t*>(info.buffer);
  renderer.pending.assign(samples, samples + info.buffer_size / int(sizeof(int16_t)));
}

// libxmp 4.5 leaves a looped sample whose data lies past the end of the file
// without data but with its loop, and its invert loop effect (EFx) then writes
// through the missing data (a crash). Such a file is short: refused like one.
// 4.6.0 skips the invert loop of a sample without data.
constexpr bool kInvertLoopWritesThroughMissingData = XMP_VERCODE < 0x040600;

bool LoopedSampleWithoutData(xmp_context xmp) {
  xmp_module_info info;
  xmp_get_module_info(xmp, &info);
  for (int i = 0; i < info.mod->smp; i++) {
    const xmp_sample& sample = info.mod->xxs[i];
    if ((sample.flg & (XMP_SAMPLE_LOOP | XMP_SAMPLE_SLOOP)) != 0 && sample.data == nullptr) return true;
  }
  return false;
}

uint16_t StatusOfXmpError(int error) {
  // Out of memory is all that can go wrong at the system level when loading from memory.
  return error == -XMP_ERROR_SYSTEM || error == -XMP_ERROR_INTERNAL ? pc::kMusicNoMemory : pc::kMusicNoFile;
}

}  // namespace

void XmpContextRelease::operator()(char* context) const {
  xmp_end_player(context);
  xmp_free_context(context);  // releases the module too
}

uint16_t StartRenderer(Renderer& renderer, std::span<const uint8_t> moduleFile, const RenderSettings& settings) {
  try {
    ModRewrite rewrite = RewriteMod(moduleFile, {settings.playOnce, settings.ignoreVolumeSlides});
    if (rewrite.result == ModRewrite::Result::kShort) return pc::kMusicNoFile;
    bool rewritten = rewrite.result == ModRewrite::Result::kRewritten;
    std::span<const uint8_t> bytes = rewritten ? std::span<const uint8_t>(rewrite.bytes) : moduleFile;

    Renderer fresh;
    fresh.xmp.reset(xmp_create_context());
    if (!fresh.xmp) return pc::kMusicNoMemory;
    xmp_context xmp = fresh.xmp.get();
    // libxmp copies what it needs: the bytes may go once this returns.
    if (int error = xmp_load_module_from_memory(xmp, bytes.data(), long(bytes.size())); error < 0) {
      return StatusOfXmpError(error);
    }
    if (kInvertLoopWritesThroughMissingData && LoopedSampleWithoutData(xmp)) return pc::kMusicNoFile;
    if (int error = xmp_start_player(xmp, settings.mixRate, XMP_FORMAT_MONO); error < 0) {
      return StatusOfXmpError(error);
    }
    // Set once playing: starting the player resets the mixer's settings. The
    // DOS mixers of the time took the nearest sample, without interpolation.
    xmp_set_player(xmp, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);

    fresh.output = DeviceOutputFor(settings.device, settings.mixRate);
    fresh.playOnce = settings.playOnce;
    fresh.endPosition = rewritten ? rewrite.endPosition : -1;
    fresh.declickSamples = std::max(1, settings.mixRate / kDeclickPerSecond);
    // The largest tick libxmp makes, so that the audio thread never allocates.
    fresh.pending.reserve(XMP_MAX_FRAMESIZE / sizeof(int16_t));
    renderer = std::move(fresh);
    return pc::kMusicPlaying;
  } catch (const std::bad_alloc&) {
    return pc::kMusicNoMemory;
  }
}

size_t RenderMix(Renderer& renderer, const ChannelVolumes& volumes, std::span<int16_t> mix) {
  if (!renderer.ended) SetChannelRatios(renderer, volumes);
  size_t filled = 0;
  while (filled < mix.size()) {
    if (renderer.pendingNext == renderer.pending.size()) {
      if (renderer.ended) break;
      NextTick(renderer);
      continue;
    }
    int16_t sample = renderer.pending[renderer.pendingNext++];
    if (!renderer.ended) renderer.lastSample = sample;
    mix[filled++] = sample;
  }
  std::fill(mix.begin() + long(filled), mix.end(), int16_t{0});
  return filled;
}

uint8_t DeviceLevel(const Renderer& renderer, int16_t mix, int loudestVolume) {
  return DeviceSample(renderer.output, int32_t{mix} * loudestVolume / 256);
}

int LoudestVolume(const ChannelVolumes& volumes) { return *std::max_element(volumes.begin(), volumes.end()); }

size_t RenderBlock(Renderer& renderer, const ChannelVolumes& volumes, std::span<uint8_t> out) {
  int loudest = LoudestVolume(volumes);
  std::array<int16_t, 256> mix;
  size_t song = 0;
  for (size_t done = 0; done < out.size();) {
    size_t n = std::min(mix.size(), out.size() - done);
    song += RenderMix(renderer, volumes, std::span<int16_t>(mix.data(), n));
    for (size_t i = 0; i < n; i++) out[done + i] = DeviceLevel(renderer, mix[i], loudest);
    done += n;
  }
  return song;
}

bool SongOver(const Renderer& renderer) { return renderer.ended && renderer.pendingNext == renderer.pending.size(); }

}  // namespace music
