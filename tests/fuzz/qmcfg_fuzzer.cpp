// QM.CFG, the sound setting: the input is the whole file. The reader must
// stop nothing (any contents are a setting or none) and must agree with a
// model of the README's rule built another way than the reader, so that the
// two cannot share a mistake: not a scan of the first line, but which files
// name a device. The first line ends at a carriage return, a Ctrl-Z or the
// end of the file, and a keyword must match it whole, so a file names a
// device exactly when it begins with that device's keyword followed by one of
// those three. A keyword is far shorter than the 255 characters a line may
// hold, so that bound never makes or breaks a match.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "pc/scripted_machine.h"
#include "soundcfg/soundcfg.h"

namespace {

constexpr uint16_t kUntouched = 0x4242;  // no device code: shows that the reader left the state alone

// The keywords and their device codes as the README lists them, written out
// here rather than taken from the reader's header.
struct Keyword {
  std::string_view text;
  uint16_t device;
};
constexpr Keyword kKeywords[] = {{"SOUNDBLASTER", 7}, {"SPEAKER", 0}, {"OFF", 255}};
constexpr uint8_t kLineEnds[] = {'\r', 0x1A};

bool NamesDevice(std::string_view file, const Keyword& keyword) {
  if (file.substr(0, keyword.text.size()) != keyword.text) return false;
  if (file.size() == keyword.text.size()) return true;
  const uint8_t after = uint8_t(file[keyword.text.size()]);
  return std::memchr(kLineEnds, after, sizeof kLineEnds) != nullptr;
}

uint16_t Model(std::string_view file) {
  for (const Keyword& keyword : kKeywords) {
    if (NamesDevice(file, keyword)) return keyword.device;
  }
  return kUntouched;
}

// The model checked against the README's own examples before it judges the reader.
void CheckModel() {
  const Keyword examples[] = {
      {"SOUNDBLASTER\r\n", 7}, {"SOUNDBLASTER", 7},     {"OFF\x1a", 255},        {"SPEAKER\r\nOFF\r\n", 0},
      {"speaker", kUntouched}, {"OFF ", kUntouched},    {" OFF", kUntouched},    {"OFF\n", kUntouched},
      {"", kUntouched},        {"\r\nOFF", kUntouched}, {"\x1aOFF", kUntouched}, {"SPEAKERS", kUntouched},
      {"SOUND", kUntouched},
  };
  for (const Keyword& example : examples) {
    if (Model(example.text) != example.device) fuzz_support::Violated("the model disagrees with the README");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  CheckModel();
  fuzz_support::EnterPrivateDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteInput(soundcfg::kConfigFile, data, size);
  pc::ScriptedMachine pc;
  soundcfg::state.soundDevice = kUntouched;
  int code = pc.Run([] { soundcfg::ReadSoundSetting(); });
  // A file that is there and readable is never a run-time error.
  if (code != 0) fuzz_support::Violated("reading an existing QM.CFG stopped the program");
  if (!pc.console.empty()) fuzz_support::Violated("reading QM.CFG wrote to the console");
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  if (soundcfg::state.soundDevice != Model(file)) fuzz_support::Violated("QM.CFG read as the wrong device");
  return 0;
}
