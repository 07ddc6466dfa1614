// How many more descriptors this process could open, on Windows: the kernel's handles run to millions,
// and the C library's own table is the file services' business, so a window never meets a limit there.
#include "pc/window_failure.h"

namespace pc {

int FreeDescriptors(int enough) { return enough; }

}  // namespace pc
