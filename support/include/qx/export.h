/* Export macros: one per library, so that each declaration says which library provides it.
 * Every library is built with hidden visibility; only declarations marked here are exported. */
#ifndef QX_EXPORT_H
#define QX_EXPORT_H

#define QX_VISIBLE __attribute__((visibility("default")))

#define QX_VARNEL_API QX_VISIBLE
#define QX_TESSALY_API QX_VISIBLE
#define QX_MOVARA_API QX_VISIBLE
#define QX_PURSEK_API QX_VISIBLE

#ifdef __cplusplus
#define QX_EXTERN_C_BEGIN extern "C" {
#define QX_EXTERN_C_END }
#else
#define QX_EXTERN_C_BEGIN
#define QX_EXTERN_C_END
#endif

#endif
