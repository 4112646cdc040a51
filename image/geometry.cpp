// Rectangles and bounds: one template per operation serves the integer and the float form.
#include <qx/image/geometry.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Integer sums wrap instead of overflowing (a far-off rectangle must not be undefined behaviour).
inline int add(int a, int b) { return static_cast<int>(static_cast<int64_t>(a) + b); }
inline int sub(int a, int b) { return static_cast<int>(static_cast<int64_t>(a) - b); }
// Negating in 64 bits gives INT_MIN a defined path, but its positive twin does not fit an int: it
// narrows back to INT_MIN, so that one extent stays negative after normalize.
inline int neg(int a) { return static_cast<int>(-static_cast<int64_t>(a)); }
inline float add(float a, float b) { return a + b; }
inline float sub(float a, float b) { return a - b; }
inline float neg(float a) { return -a; }

// The shift rounds down, not toward zero: half(5) is 2 and half(-5) is -3. qx_centerOfRect depends
// on this.
inline int half(int v) { return v >> 1; }
inline float half(float v) { return v * 0.5f; }
// The 64-bit sum keeps two large edges from overflowing before they are halved; the mean itself
// fits an int again.
inline int halfSum(int a, int b) { return static_cast<int>((static_cast<int64_t>(a) + b) >> 1); }
inline float halfSum(float a, float b) { return (a + b) * 0.5f; }

template <class T> void normalize(qx_rectT_st<T>* r) {
    if (r->width < 0) {
        // The origin has to move while the width is still negative: x 10, width -4 becomes x 6,
        // width 4.
        r->x = add(r->x, r->width);
        r->width = neg(r->width);
    }
    if (r->height < 0) {
        r->y = add(r->y, r->height);
        r->height = neg(r->height);
    }
}

template <class T> void normalize(qx_boundsT_st<T>* b) {
    if (b->left > b->right) std::swap(b->left, b->right);
    if (b->top > b->bottom) std::swap(b->top, b->bottom);
}

template <class T> void setRect(qx_rectT_st<T>* out, T x, T y, T w, T h) {
    *out = {x, y, w, h};
    normalize(out);
}

template <class T> void setBounds(qx_boundsT_st<T>* out, T l, T t, T r, T b) {
    *out = {l, t, r, b};
    normalize(out);
}

// Right and bottom are exclusive edges. A negative extent needs no check here, since setBounds
// swaps the edges: x 10, width -4 gives 10..6, stored as 6..10.
template <class T> void rectToBounds(const qx_rectT_st<T>* r, qx_boundsT_st<T>* out) {
    setBounds(out, r->x, r->y, add(r->x, r->width), add(r->y, r->height));
}

template <class T> void boundsToRect(const qx_boundsT_st<T>* b, qx_rectT_st<T>* out) {
    const qx_boundsT_st<T> in = *b;
    qx_rectT_st<T> r{in.left, in.top, sub(in.right, in.left), sub(in.bottom, in.top)};
    if (r.width < 0) {
        // Takes the opposite edge itself instead of adding the width to left, which in the float
        // form could round to a slightly different value. Left 10, right 4 gives x 4, width 6.
        r.x = in.right;
        r.width = sub(in.left, in.right);
    }
    if (r.height < 0) {
        r.y = in.bottom;
        r.height = sub(in.top, in.bottom);
    }
    *out = r;
}

// Half-open on both axes: x 10, width 4 contains 10 to 13 but not 14, and a zero extent contains
// nothing. The rectangle is not normalised first.
template <class T> int pointInRect(const qx_rectT_st<T>* r, T x, T y) {
    return r->x <= x && x < add(r->x, r->width) && r->y <= y && y < add(r->y, r->height);
}

template <class T> int pointInBounds(const qx_boundsT_st<T>* b, T x, T y) {
    return b->left <= x && x < b->right && b->top <= y && y < b->bottom;
}

// Bounds that do not meet yield the gap between them, because setBounds swaps the crossed edges:
// 0..4 and 6..10 give 4..6. The clip functions return an empty result there instead.
template <class T> void intersect(qx_boundsT_st<T>* out, const qx_boundsT_st<T>* a, const qx_boundsT_st<T>* b) {
    setBounds(out, std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
              std::min(a->bottom, b->bottom));
}

// The smallest bounds around both inputs, including any space between them. Empty bounds still
// count by position: 0..0 with 5..9 gives 0..9.
template <class T> void unite(qx_boundsT_st<T>* out, const qx_boundsT_st<T>* a, const qx_boundsT_st<T>* b) {
    setBounds(out, std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom));
}

// The corner tests decide which single edge strip of a survives; see the header for the results.
template <class T> int subtract(qx_boundsT_st<T>* out, const qx_boundsT_st<T>* pa, const qx_boundsT_st<T>* pb) {
    // Copies, because out is cleared before the strips are computed and may be the same object as
    // either input.
    const qx_boundsT_st<T> a = *pa, b = *pb;
    const bool tl = pointInBounds(&b, a.left, a.top);
    const bool tr = pointInBounds(&b, a.right, a.top);
    // The far corners are tested as points under the half-open rule, so b must reach past a.right
    // or a.bottom to cover them.
    const bool bl = pointInBounds(&b, a.left, a.bottom);
    const bool br = pointInBounds(&b, a.right, a.bottom);
    *out = {};
    if (tl) {
        // Opposite corners covered means all of a is covered: 1 with zeroed bounds, whereas 0 also
        // leaves zeros but means the rest is not a single strip found here.
        if (br) return 1;
        // Both left corners are gone, so the right strip remains: a 0..10 on both axes less b
        // -1..4 by -1..11 leaves 4..10 by 0..10.
        if (bl) return setBounds(out, b.right, a.top, a.right, a.bottom), 1;
        if (tr) return setBounds(out, a.left, b.bottom, a.right, a.bottom), 1;
        return 0;
    }
    // With neither top left nor bottom right covered, no full edge of a is covered. This includes
    // b lying inside a or apart from it.
    if (!br) return 0;
    if (tr) return setBounds(out, a.left, a.top, b.left, a.bottom), 1;
    if (bl) return setBounds(out, a.left, a.top, a.right, b.top), 1;
    return 0;
}

}  // namespace

extern "C" {

// C linkage allows no overloads, so each operation has an int name and an F name; the argument
// types select the template instance.
void qx_setRect(qx_rect_st* out, int x, int y, int w, int h) { setRect(out, x, y, w, h); }
void qx_setRectF(qx_rectF_st* out, float x, float y, float w, float h) { setRect(out, x, y, w, h); }
void qx_setRectFromBounds(qx_rect_st* out, const qx_bounds_st* b) { boundsToRect(b, out); }
void qx_setRectFromBoundsF(qx_rectF_st* out, const qx_boundsF_st* b) { boundsToRect(b, out); }
void qx_normalizeRect(qx_rect_st* r) { normalize(r); }
void qx_normalizeRectF(qx_rectF_st* r) { normalize(r); }

void qx_setBounds(qx_bounds_st* out, int l, int t, int r, int b) { setBounds(out, l, t, r, b); }
void qx_setBoundsF(qx_boundsF_st* out, float l, float t, float r, float b) { setBounds(out, l, t, r, b); }
void qx_setBoundsFromRect(qx_bounds_st* out, const qx_rect_st* r) { rectToBounds(r, out); }
void qx_setBoundsFromRectF(qx_boundsF_st* out, const qx_rectF_st* r) { rectToBounds(r, out); }
void qx_normalizeBounds(qx_bounds_st* b) { normalize(b); }
void qx_normalizeBoundsF(qx_boundsF_st* b) { normalize(b); }

// Same conversions as the set...From... functions, with the source as first argument.
void qx_convertRectToBounds(const qx_rect_st* r, qx_bounds_st* out) { rectToBounds(r, out); }
void qx_convertRectToBoundsF(const qx_rectF_st* r, qx_boundsF_st* out) { rectToBounds(r, out); }
void qx_convertBoundsToRect(const qx_bounds_st* b, qx_rect_st* out) { boundsToRect(b, out); }
void qx_convertBoundsToRectF(const qx_boundsF_st* b, qx_rectF_st* out) { boundsToRect(b, out); }

int qx_pointInRect(const qx_rect_st* r, int x, int y) { return pointInRect(r, x, y); }
int qx_pointInRectF(const qx_rectF_st* r, float x, float y) { return pointInRect(r, x, y); }
int qx_pointInBounds(const qx_bounds_st* b, int x, int y) { return pointInBounds(b, x, y); }
int qx_pointInBoundsF(const qx_boundsF_st* b, float x, float y) { return pointInBounds(b, x, y); }

// Rounding down gives an inverted rectangle the centre of its normalised form: x 10, width -5
// gives 10 - 3 = 7, and x 5, width 5 gives 5 + 2 = 7.
qx_point_st qx_centerOfRect(const qx_rect_st* r) { return {add(r->x, half(r->width)), add(r->y, half(r->height))}; }
qx_pointF_st qx_centerOfRectF(const qx_rectF_st* r) { return {r->x + half(r->width), r->y + half(r->height)}; }
qx_point_st qx_centerOfBounds(const qx_bounds_st* b) { return {halfSum(b->left, b->right), halfSum(b->top, b->bottom)}; }
qx_pointF_st qx_centerOfBoundsF(const qx_boundsF_st* b) { return {halfSum(b->left, b->right), halfSum(b->top, b->bottom)}; }

// Position and extent round separately, so the far edge can differ from a scaled edge: x 1, width
// 1 at 1.5 becomes x 2, width 2, ending at 4, while edge 2 alone scales to 3.
void qx_scaleRect(qx_rect_st* out, const qx_rect_st* in, float sx, float sy) {
    // Truncation toward zero of (v * s + 0.5), in single precision, field by field.
    const auto scale = [](int v, float s) { return static_cast<int>(static_cast<float>(v) * s + 0.5f); };
    const qx_rect_st r = *in;
    *out = {scale(r.x, sx), scale(r.y, sy), scale(r.width, sx), scale(r.height, sy)};
}

// Both rectangles are normalised by the conversion, so a negative extent is read as an inverted
// rectangle.
void qx_clipRect(qx_rect_st* r, const qx_rect_st* clip) {
    qx_bounds_st a, c;
    rectToBounds(r, &a);
    rectToBounds(clip, &c);
    const int left = std::max(a.left, c.left), top = std::max(a.top, c.top);
    // Never letting right fall below left turns a miss into zero width. The origin may then lie
    // outside clip: 20..24 against 0..10 gives x 20, width 0.
    const int right = std::max(left, std::min(a.right, c.right));
    const int bottom = std::max(top, std::min(a.bottom, c.bottom));
    *r = {left, top, sub(right, left), sub(bottom, top)};
}

// Edges are used as given, without normalising: inverted 8..2 against 0..10 becomes empty at 8,
// where qx_clipRect would keep 2..8.
void qx_clipBounds(qx_bounds_st* b, const qx_bounds_st* clip) {
    const int left = std::max(b->left, clip->left), top = std::max(b->top, clip->top);
    const int right = std::max(left, std::min(b->right, clip->right));
    const int bottom = std::max(top, std::min(b->bottom, clip->bottom));
    *b = {left, top, right, bottom};
}

void qx_intersectBounds(qx_bounds_st* out, const qx_bounds_st* a, const qx_bounds_st* b) { intersect(out, a, b); }
void qx_intersectBoundsF(qx_boundsF_st* out, const qx_boundsF_st* a, const qx_boundsF_st* b) { intersect(out, a, b); }
void qx_unionBounds(qx_bounds_st* out, const qx_bounds_st* a, const qx_bounds_st* b) { unite(out, a, b); }
void qx_unionBoundsF(qx_boundsF_st* out, const qx_boundsF_st* a, const qx_boundsF_st* b) { unite(out, a, b); }
// Argument order matters here, unlike for intersection and union: b is taken away from a.
int qx_subtractBounds(qx_bounds_st* out, const qx_bounds_st* a, const qx_bounds_st* b) { return subtract(out, a, b); }
int qx_subtractBoundsF(qx_boundsF_st* out, const qx_boundsF_st* a, const qx_boundsF_st* b) { return subtract(out, a, b); }

}  // extern "C"
