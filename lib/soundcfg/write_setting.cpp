/*
 * Creates the settings file and writes the keyword's bytes, their count taken from the view, so no
 * terminator is needed.
 */
#include <span>

#include "pc/files.h"
#include "soundcfg/soundcfg.h"

namespace soundcfg {

void WriteSoundSetting(std::string_view keyword) {
  pc::File file = pc::CreateFile(kConfigFile);
  pc::WriteFile(file, std::span(reinterpret_cast<const uint8_t*>(keyword.data()), keyword.size()));
  pc::CloseFile(file);
}

}  // namespace soundcfg
