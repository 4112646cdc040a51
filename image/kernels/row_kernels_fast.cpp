// The row kernels built for speed.
#include "row_kernels.h"
#include "qx_kernel.h"

#include <cstddef>
#include <cstring>

#define QX_VECTOR_BLOCKS

namespace qx::image::fast {
#include "row_kernels.inc"
}
