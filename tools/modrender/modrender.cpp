// modrender MODULE OUT.wav DEVICE
//
// Renders, with no audio device, what titleshow plays of a module on a sound
// device (7 Sound Blaster, 0 PC speaker, 255 none): endMode 2, all volumes 255,
// 10000 samples a second, until the song ends. The WAV holds the 16-bit mono
// samples the player hands to the host's audio output.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "music/module_file.h"
#include "music/renderer.h"
#include "pc/music.h"
#include "tools/modrender/wav_file.h"

namespace {

constexpr int kMixRate = 10000;                  // titleshow's mixRate
constexpr int kMaxSeconds = 3600;                // a song still going then does not end by itself

bool ParseDevice(std::string_view text, uint16_t& device) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), device);
  return error == std::errc() && end == text.data() + text.size();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "modrender: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t device = 0;
  if (argc != 4 || !ParseDevice(argv[3], device)) {
    std::fprintf(stderr, "usage: modrender MODULE OUT.wav DEVICE   (DEVICE: 7 Sound Blaster, 0 PC speaker, 255 none)\n");
    return 2;
  }
  const std::string moduleName = argv[1];
  const std::string wavName = argv[2];

  music::ModuleFile file = music::ReadModuleFile(moduleName);
  if (file.status == pc::kMusicNoMemory) return Fail(moduleName + ": too large for the player");
  if (file.status != pc::kMusicPlaying) return Fail(moduleName + ": cannot be read");

  music::RenderSettings settings;
  settings.device = music::DeviceFromCode(device);
  settings.mixRate = kMixRate;
  settings.playOnce = true;
  music::Renderer renderer;
  uint16_t status = music::StartRenderer(renderer, file.bytes, settings);
  if (status == pc::kMusicNoMemory) return Fail(moduleName + ": not enough memory for the module");
  if (status != pc::kMusicPlaying) return Fail(moduleName + ": not a module the player can load");

  const music::ChannelVolumes full{255, 255, 255, 255};
  std::vector<int16_t> wav;
  std::vector<uint8_t> block(music::BlockSamples(kMixRate));
  while (!music::SongOver(renderer)) {
    if (wav.size() >= size_t(kMaxSeconds) * kMixRate) return Fail(moduleName + ": the song does not end");
    size_t song = music::RenderBlock(renderer, full, block);
    for (size_t i = 0; i < song; i++) wav.push_back(music::HostSample(block[i]));
  }
  if (!modrender::WriteWav16Mono(wavName, kMixRate, wav)) return Fail(wavName + ": cannot be written");
  std::printf("%s: %zu samples, %.2f s\n", wavName.c_str(), wav.size(), double(wav.size()) / kMixRate);
  return 0;
}
