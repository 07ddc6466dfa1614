#include "music/xmp_player.h"

#include <xmp.h>

#include <algorithm>
#include <new>

#include "music/module_file.h"
#include "music/renderer.h"
#include "pc/audio.h"
#include "pc/machine.h"

namespace music {

namespace {

constexpr uint16_t kEndModePlayOnce = 2;
constexpr uint16_t kIgnoreVolumeSlides = 1;

uint32_t PackVolumes(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) {
  return uint32_t(ch1) | uint32_t(ch2) << 8 | uint32_t(ch3) << 16 | uint32_t(ch4) << 24;
}

ChannelVolumes UnpackVolumes(uint32_t packed) {
  return {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
}

}  // namespace

XmpMusicPlayer::XmpMusicPlayer() = default;

XmpMusicPlayer::~XmpMusicPlayer() { Stop(); }

void XmpMusicPlayer::Init() {
  audioPresent_ = pc::machine.audio != nullptr && pc::machine.audio->Present();
}

void XmpMusicPlayer::SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) {
  // Read by the next audio block, 20 ms away at most.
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
  if (!renderer) {
    status = pc::kMusicNoMemory;
    return;
  }
  status = StartRenderer(*renderer, file.bytes, settings);
  if (status != pc::kMusicPlaying) return;
  file.bytes = {};  // libxmp holds its own copy of the module now
  renderer_ = std::move(renderer);

  if (settings.device == Device::kNone || !audioPresent_) return;
  pc::AudioOut* audio = pc::machine.audio;
  Renderer* playing = renderer_.get();
  auto fill = [this, playing](std::span<uint8_t> block) {
    RenderBlock(*playing, UnpackVolumes(volumes_.load(std::memory_order_acquire)), block);
  };
  // An output that does not open leaves the music silent, as with no output at all.
  if (audio->Open(settings.mixRate, settings.mixRate / kBlocksPerSecond, fill)) audio_ = audio;
}

void XmpMusicPlayer::Stop() {
  if (!Playing()) return;
  if (audio_) {
    audio_->Close();  // the fill callback has returned for the last time
    audio_ = nullptr;
  }
  renderer_.reset();
}

}  // namespace music
