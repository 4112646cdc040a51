/* Two-dimensional discrete Fourier transform of an 8-bit gray picture given as plain bytes.
 * No state, no locks: calls may run on any threads at once. */
#ifndef QX_ANALYSIS_FFT_H
#define QX_ANALYSIS_FFT_H

#include <stdint.h>

#include <qx/export.h>

/* The arrays of a transform, each height x width entries, row-major. Allocated with malloc by
 * QX_FFT; they belong to the caller, who releases each with free. */
typedef struct qx_fftResult_st {
    double* real;   /* real parts */
    double* imag;   /* imaginary parts */
    uint8_t* image; /* bytes for the caller's use, zeroed */
} qx_fftResult_st;

QX_EXTERN_C_BEGIN

/* X(u, v) = sum over x, y of data[y * width + x] * exp(-2 pi i (u x / width + v y / height)) for
 * the height x width bytes of data (rows without spare bytes): unnormalised, zero frequency at
 * index 0. On success fills all three fields of result with new arrays (what they pointed to
 * before is not released) and returns 0. Returns -1 for a null data or result, -2 for a height or
 * width below 1, that is not a power of two, or whose arrays cannot be sized, -6 when memory runs
 * out; on failure result is unchanged and nothing stays allocated. */
QX_TESSALY_API int QX_FFT(const uint8_t* data, qx_fftResult_st* result, int height, int width);

QX_EXTERN_C_END

#endif
