// The machine's music player: MusicInit, MusicSetVolume, MusicPlay and
// MusicStop on libxmp, playing through the host's audio output
// (pc::machine.audio) on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "music/volume_schedule.h"
#include "pc/audio.h"
#include "pc/music.h"

namespace music {

struct Renderer;
struct HostStream;

// Install one as pc::machine.music. Destroy it before the audio output it plays
// on: destruction stops the music, so no way out of a program leaves it playing.
//
// Outside the plain operations:
// - device: 7 Sound Blaster, 0 PC speaker, anything else nothing (as 255).
//   Without an audio output, or when it does not open, every device is silent;
//   Play still loads the module and reports its status, and the program's
//   first such Play writes one line on standard error saying why.
// - The music keeps to the machine's clock: what the host failed to play in
//   time is skipped, so the sound never falls behind the picture.
// - Stop fades the last few milliseconds to rest before it closes the output,
//   so a stop in the middle of the music does not click.
// - A volume change is heard when the latest palette upload reaches the
//   screen (pc::Video::UploadShownAt), Stop at once, on every output: the
//   fills take a change in at the sample the output says is heard then, and
//   an output that queues much has what is queued redone from there
//   (pc::AudioOut::Requeue). Only the loudest channel's volume reaches what
//   is queued; a change of the channels' ratios to it (unequal volumes) is
//   heard from the next fill.
// - mixRate: clamped to libxmp's 4000..49170.
// - endMode 2: the order list once, then silence until Stop. Any other value:
//   the song loops as libxmp plays it. Formats other than a 4-channel MOD play
//   as libxmp plays them and, with endMode 2, end at the first move back.
// - ignoreVolumeSlides 1 strips effect A from a 4-channel MOD; other formats
//   keep their slides.
class XmpMusicPlayer final : public pc::MusicPlayer {
 public:
  XmpMusicPlayer();
  ~XmpMusicPlayer() override;
  XmpMusicPlayer(const XmpMusicPlayer&) = delete;
  XmpMusicPlayer& operator=(const XmpMusicPlayer&) = delete;

  void Init() override;
  void SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) override;
  void Play(uint16_t& status, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides, uint16_t endMode,
            const std::string& moduleName) override;
  void Stop() override;

  bool Playing() const { return renderer_ != nullptr; }

 private:
  void Requeue(pc::AudioClock::time_point from);  // while audio_ is open

  // The four volumes in one word: the latest set, and each change at its time.
  std::atomic<uint32_t> volumes_{0};
  VolumeSchedule schedule_;
  bool audioPresent_ = false;
  pc::AudioOut* audio_ = nullptr;       // open while playing on a device
  std::unique_ptr<Renderer> renderer_;  // the playing module; read by the audio thread only while audio_ is open
  std::unique_ptr<HostStream> stream_;  // the audio thread's side, while audio_ is open
};

}  // namespace music
