// The row kernels built for speed.
#include "row_kernels.h"

#include <cstddef>
#include <cstring>

#define QX_VECTOR_BLOCKS

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif

namespace qx::image::fast {
#include "row_kernels.inc"
}
