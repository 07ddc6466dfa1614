// What the file services share on every system: the file record's move, and
// the refusal of anything that is not a regular file.
#include <string>
#include <utility>

#include "pc/file_errors.h"
#include "pc/files.h"
#include "pc/stop.h"

namespace pc {

void StopNotARegularFile(const std::string& name, Site site) {
  // What DOS answers for a directory opened as a file; anything else that is not
  // a plain file (a FIFO, a device) could block or never end.
  RunFileError(kErrAccessDenied, name, "not a regular file", site);
}

File::File(File&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      name(std::move(other.name)),
      path(std::move(other.path)),
      tempName(std::exchange(other.tempName, {})),
      written(std::exchange(other.written, 0)),
      inPlace(std::exchange(other.inPlace, false)),
      pending(std::move(other.pending)) {}

}  // namespace pc
