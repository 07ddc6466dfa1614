// modrender MODULE OUT.wav DEVICE
//
// Renders, with no audio device, what titleshow plays of a module on a sound
// device (7 Sound Blaster, 0 PC speaker, 255 none): endMode 2, all volumes 255,
// 10000 samples a second, until the song ends. The WAV holds the 16-bit mono
// samples the player hands to the host's audio output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "music/module_file.h"
#include "music/renderer.h"
#include "pc/music.h"
#include "pc/standard_streams.h"
#include "tools/modrender/arguments.h"
#include "tools/modrender/wav_file.h"

namespace {

constexpr int kMixRate = 10000;                  // titleshow's mixRate
constexpr int kMaxSeconds = 3600;                // a song still going then does not end by itself
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message) {
  std::fprintf(stderr, "modrender: %s\n", message.c_str());
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  pc::SecureStandardStreams();
  auto device = argc == 4 ? modrender::ParseDevice(argv[3]) : std::nullopt;
  if (!device) {
    std::fputs(modrender::kUsage, stderr);
    return kExitUsage;
  }
  const std::string moduleName = argv[1];
  const std::string wavName = argv[2];
  if (std::string problem = modrender::OutputProblem(moduleName, wavName); !problem.empty()) {
    return Fail(wavName + ": " + problem);
  }

  music::ModuleFile file = music::ReadModuleFile(moduleName);
  if (file.status == pc::kMusicNoMemory) return Fail(moduleName + ": too large for the player");
  if (file.status != pc::kMusicPlaying) return Fail(moduleName + ": cannot be read");

  music::RenderSettings settings;
  settings.device = music::DeviceFromCode(*device);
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
  if (int err = modrender::WriteWav16Mono(wavName, kMixRate, wav)) {
    return Fail(wavName + ": cannot be written: " + std::strerror(err));
  }
  std::printf("%s: %zu samples, %.2f s\n", wavName.c_str(), wav.size(), double(wav.size()) / kMixRate);
  return 0;
}
