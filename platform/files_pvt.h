// What the file layer's own sources share.
#pragma once

#include "platform/files.h"

namespace kvfs {

// The layer's code for a system error number.
OSErr errnoToOSErr(int e);

}  // namespace kvfs
