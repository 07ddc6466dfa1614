/*
 * Picks the drawing path by the first rule that matches the given facts, and supplies the checks
 * for a render node and a local display.
 */
#include "pc/draw_path.h"

#include <system_error>

namespace pc {
namespace {

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: set to anything but false words.
bool MesaTrue(std::string_view value) {
  return !value.empty() && value != "0" && value != "false" && value != "no" && value != "off";
}

}  // namespace

DrawPath ChooseDrawPath(const DrawFacts& facts) {
  if (facts.forced == "cpu") return DrawPath::kCpu;
  if (facts.forced == "gpu") return DrawPath::kGpu;
  if (!facts.renderNode || MesaTrue(facts.alwaysSoftware)) return DrawPath::kCpu;
  if (facts.galliumDriver == "llvmpipe" || facts.galliumDriver == "softpipe" || facts.galliumDriver == "swr") {
    return DrawPath::kCpu;
  }
  return DrawPath::kGpuIfHardware;
}

bool HasRenderNode(const std::filesystem::path& dri) {
  std::error_code error;
  // A folder that cannot be opened sets the error and yields the end iterator, so the loop is
  // skipped and the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator(dri, error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

bool DisplayIsLocal(std::string_view displayName) {
  // The last colon counts: "unix:0" leaves the host "unix", ":0" an empty one.
  const size_t colon = displayName.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = displayName.substr(0, colon);
  return host.empty() || host == "unix" || host.starts_with('/');
}

}  // namespace pc
