// The row kernels built without vectorisation: the reference for the tests.
#include "row_kernels.h"

#include <cstddef>
#include <cstring>

#define QX_KERNEL

namespace qx::image::scalar {
#include "row_kernels.inc"
}
