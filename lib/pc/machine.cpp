#include "pc/machine.h"

namespace pc {

Machine machine;

}  // namespace pc
