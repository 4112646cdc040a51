/* Pixel-format conversion between 8-bit gray, 9- to 16-bit gray, 24-bit B G R and 32-bit B G R A,
 * plateau equalisation of 9- to 16-bit images, and the built-in palettes. Functions keep no state
 * apart from the palette tables, which are built once and never change: any thread may call them. */
#ifndef QX_IMAGE_CONVERT_H
#define QX_IMAGE_CONVERT_H

#include <stdint.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>

/* Palette kinds; a palette argument of QX_BMP_Convert2BppTo is 0 (none), a kind, or the address
 * of a table of 256 colour words 0xAARRGGBB. */
enum {
    QX_PALETTE_GRAY = 1,
    QX_PALETTE_GRAY_REVERSED = 2,
    QX_PALETTE_SPECTRAL = 3,
    QX_PALETTE_SPECTRAL_REVERSED = 4,
    QX_PALETTE_RAINBOW = 5,
    QX_PALETTE_RAINBOW_REVERSED = 6
};

QX_EXTERN_C_BEGIN

/* Converts the common area (smallest width and height) of src into dst; equal depths are copied.
 * 9- to 16-bit sources are equalised with plateau 10. 0, a verification code (-1 also for null
 * pixels), -3 for a pair that cannot be converted, -6 when working memory runs out. */
QX_TESSALY_API int QX_BMP_Convert(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* BT.709 luma of a 24- or 32-bit source into an 8-, 9-16-, 24- or 32-bit destination (the 16-bit
 * words scaled by 255: white is 65025). 0, a verification code, -3 for another source depth. */
QX_TESSALY_API int QX_BMP_ConvertRgbToGray(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* Plateau histogram equalisation of a 9- to 16-bit source, each level's count clipped at plateau.
 * With a palette (kind or table) the destination must have 24 or 32 bits; without one, a 9- to
 * 16-bit destination must have fewer bits than the source. A caller's table whose first entry is 0
 * is filled with the 256-entry spectral palette first. 0, a verification code, -3 for depths or a
 * plateau below 1 that cannot be used, -6 when working memory runs out. */
QX_TESSALY_API int QX_BMP_Convert2BppTo(const qx_bitmap_st* src, qx_bitmap_st* dst, int plateau,
                                        uintptr_t palette);
QX_TESSALY_API int QX_Convert16bppTo8bppGray_Plateau(const qx_bitmap_st* src, qx_bitmap_st* dst, int plateau);

/* Palette of a kind (1 to 6) with count entries. With out null and count 256 (or 1024 for kinds 3
 * to 6) returns the internal table, valid until the library is unloaded; with out given, fills it
 * and returns out. Returns out unchanged for another kind, or out null with another count. */
QX_TESSALY_API const uint32_t* QX_BMP_GetPalette(int kind, uint32_t* out, int count);

/* Paints the six palettes into the first six rows of a 32-bit bitmap (fewer rows get fewer
 * palettes). A descriptor without pixels is set to the size needed (256 x 6, 32 bits, 1024 bytes a
 * line, dataEnd = 6144 with data null). 0, -1 for null, -3 for a bitmap that is not 32-bit. */
QX_TESSALY_API int QX_BMP_MakePalettes(qx_bitmap_st* bmp);

/* Paints each sample of a source of up to 16 bits with palette[sample] into a 24- or 32-bit
 * destination. The palette must hold an entry for every sample that occurs.
 * 0, a verification code, -3 for the depths, -1 for a null palette. */
QX_TESSALY_API int QX_BMP_IndexToColor(const qx_bitmap_st* src, qx_bitmap_st* dst, const uint32_t* palette);

/* As QX_BMP_IndexToColor for samples from low to high (palette[sample - low]); samples below low get
 * belowColor, above high aboveColor. */
QX_TESSALY_API int QX_BMP_IndexToColor2(const qx_bitmap_st* src, qx_bitmap_st* dst, int low, int high,
                                        const uint32_t* palette, uint32_t belowColor, uint32_t aboveColor);

QX_EXTERN_C_END

#endif
