// Markers for the fast twin of a kernel library (qx_add_kernel_library): QX_KERNEL builds a
// function for AVX2 and for the baseline, chosen at load time (not in sanitizer builds, which
// leave QX_KERNEL_CLONES out); QX_BODY inlines a helper into each clone, or the AVX2 clone would
// call the baseline build of it.
#pragma once

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif
#define QX_BODY inline __attribute__((always_inline))
