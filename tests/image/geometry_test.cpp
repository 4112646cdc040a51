// Rectangles and bounds against the results their rules give, integer and float forms.
#include <qx/image/geometry.h>

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult sameRect(const qx_rect_st& r, int x, int y, int w, int h) {
    if (r.x == x && r.y == y && r.width == w && r.height == h) return ::testing::AssertionSuccess();
    // The failure text carries the four computed values, so a failed EXPECT_TRUE shows what came
    // out and not just "false".
    return ::testing::AssertionFailure() << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
}

::testing::AssertionResult sameBounds(const qx_bounds_st& b, int l, int t, int r, int bo) {
    if (b.left == l && b.top == t && b.right == r && b.bottom == bo) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
}

TEST(Geometry, ConstructionAndNormalisation) {
    qx_rect_st r;
    // A negative size means the given point is the far corner: x becomes 10 - 4 = 6 with width 4,
    // and y becomes 20 - 6 = 14 with height 6.
    qx_setRect(&r, 10, 20, -4, -6);
    EXPECT_TRUE(sameRect(r, 6, 14, 4, 6));
    r = {1, 2, -3, 4};
    qx_normalizeRect(&r);
    EXPECT_TRUE(sameRect(r, -2, 2, 3, 4));
    // Both edge pairs are given in reverse. The conversion has to order them before it subtracts:
    // x is 4 and width 10 - 4 = 6, y is 2 and height 10 - 2 = 8.
    qx_bounds_st b{10, 10, 4, 2};
    qx_convertBoundsToRect(&b, &r);
    EXPECT_TRUE(sameRect(r, 4, 2, 6, 8));
    qx_setRectFromBounds(&r, &b);
    EXPECT_TRUE(sameRect(r, 4, 2, 6, 8));
    qx_setBounds(&b, 5, 9, 1, 3);
    EXPECT_TRUE(sameBounds(b, 1, 3, 5, 9));
    // Each axis is ordered on its own: 5 and 1 change places, while 1 and 3 are already in order
    // and stay.
    b = {5, 1, 1, 3};
    qx_normalizeBounds(&b);
    EXPECT_TRUE(sameBounds(b, 1, 1, 5, 3));
    // Width -5 from x 10 covers 5..10, so the left edge is 5 and the right edge is the original x.
    r = {10, 10, -5, 5};
    qx_convertRectToBounds(&r, &b);
    EXPECT_TRUE(sameBounds(b, 5, 10, 10, 15));
    qx_setBoundsFromRect(&b, &r);
    EXPECT_TRUE(sameBounds(b, 5, 10, 10, 15));

    qx_rectF_st rf;
    qx_setRectF(&rf, 1.5f, 2.0f, -1.0f, 3.0f);
    EXPECT_FLOAT_EQ(rf.x, 0.5f);
    EXPECT_FLOAT_EQ(rf.width, 1.0f);
    qx_boundsF_st bf;
    qx_convertRectToBoundsF(&rf, &bf);
    EXPECT_FLOAT_EQ(bf.right, 1.5f);
    qx_convertBoundsToRectF(&bf, &rf);
    EXPECT_FLOAT_EQ(rf.width, 1.0f);
}

TEST(Geometry, PointTestsAndCentres) {
    // Rectangles and bounds are half open: the left and top edges belong to them, the right and
    // bottom edges do not. With size 10 the last column inside is 9.
    const qx_rect_st r{0, 0, 10, 10};
    EXPECT_EQ(qx_pointInRect(&r, 9, 9), 1);
    EXPECT_EQ(qx_pointInRect(&r, 10, 5), 0);
    EXPECT_EQ(qx_pointInRect(&r, 5, 10), 0);
    // Point tests do not normalise. Read as an area this rectangle would cover 2..5 and hold
    // (3,3), but with a negative size no point counts as inside.
    const qx_rect_st negative{5, 5, -3, -3};
    EXPECT_EQ(qx_pointInRect(&negative, 3, 3), 0);
    const qx_bounds_st b{0, 0, 10, 10};
    EXPECT_EQ(qx_pointInBounds(&b, 0, 0), 1);
    EXPECT_EQ(qx_pointInBounds(&b, 10, 0), 0);
    const qx_rectF_st rf{0, 0, 1, 1};
    EXPECT_EQ(qx_pointInRectF(&rf, 0.999f, 0.0f), 1);
    EXPECT_EQ(qx_pointInRectF(&rf, 1.0f, 0.0f), 0);

    const qx_rect_st five{0, 0, 5, 5};
    qx_point_st c = qx_centerOfRect(&five);
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 2);
    // The exact centre is 1 - 1.5 = -0.5 and the expected value is -1, so the centre is rounded
    // down. Adding -3 / 2 as C++ divides it, towards zero, would give 0.
    const qx_rect_st back{1, 1, -3, -3};
    c = qx_centerOfRect(&back);
    EXPECT_EQ(c.x, -1);
    EXPECT_EQ(c.y, -1);
    // The same rounding shows on bounds: (-3 + 0) / 2 is -1.5 and gives -2, while (0 + 3) / 2 is
    // 1.5 and gives 1.
    const qx_bounds_st odd{-3, 0, 0, 3};
    c = qx_centerOfBounds(&odd);
    EXPECT_EQ(c.x, -2);
    EXPECT_EQ(c.y, 1);
    const qx_rectF_st f{0, 0, 5, 5};
    EXPECT_FLOAT_EQ(qx_centerOfRectF(&f).x, 2.5f);
}

TEST(Geometry, ScaleAndClip) {
    // Halves round up: 1 * 0.5 = 0.5 becomes 1 and 3 * 0.5 = 1.5 becomes 2.
    qx_rect_st r{1, 1, 3, 3}, out;
    qx_scaleRect(&out, &r, 0.5f, 0.5f);
    EXPECT_TRUE(sameRect(out, 1, 1, 2, 2));
    // Up means towards the larger number also below zero: -3 * 0.5 = -1.5 becomes -1, not -2.
    r = {-3, 4, 10, 10};
    qx_scaleRect(&r, &r, 0.5f, 2.0f);  // output may be the input
    EXPECT_TRUE(sameRect(r, -1, 8, 5, 20));

    // The near edge is the larger of the two, 20 and 30 here, and a size that would come out
    // negative becomes 0. A disjoint clip thus leaves an empty rectangle at that corner.
    r = {0, 0, 10, 10};
    const qx_rect_st far{20, 30, 5, 5};
    qx_clipRect(&r, &far);
    EXPECT_TRUE(sameRect(r, 20, 30, 0, 0));
    r = {-5, -5, 10, 10};
    const qx_rect_st frame{0, 0, 8, 8};
    qx_clipRect(&r, &frame);
    EXPECT_TRUE(sameRect(r, 0, 0, 5, 5));
    r = {6, 2, -4, 3};  // inverted: covers 2..6
    qx_clipRect(&r, &frame);
    EXPECT_TRUE(sameRect(r, 2, 2, 4, 3));

    qx_bounds_st b{-2, 3, 12, 20};
    const qx_bounds_st clip{0, 0, 10, 10};
    qx_clipBounds(&b, &clip);
    EXPECT_TRUE(sameBounds(b, 0, 3, 10, 10));
    // The bounds form follows the same rule: left is max(20, 0) = 20, and right would be min(30,
    // 10) = 10 but is held at left, so the result is empty.
    b = {20, 20, 30, 30};
    qx_clipBounds(&b, &clip);
    EXPECT_TRUE(sameBounds(b, 20, 20, 20, 20));
}

TEST(Geometry, IntersectUnionSubtract) {
    // These two do not overlap. The larger left edge is 20 and the smaller right edge 10, and the
    // output has them in order as 10..20, which is the gap between the two. A non-empty output is
    // therefore no proof of an overlap.
    const qx_bounds_st a{0, 0, 10, 10}, right{20, 0, 30, 10};
    qx_bounds_st out;
    qx_intersectBounds(&out, &a, &right);
    EXPECT_TRUE(sameBounds(out, 10, 0, 20, 10));
    qx_unionBounds(&out, &a, &right);
    EXPECT_TRUE(sameBounds(out, 0, 0, 30, 10));

    // Subtraction gives 1 when what remains of a is a single rectangle or nothing, and 0 with
    // zeroed output otherwise. The corners of a are tested as points in b, and b is half open, so
    // identical bounds do not contain the corner (10,10) and give 0, while bounds one larger on
    // each side count as covering.
    struct Case {
        const char* name;
        qx_bounds_st b;
        int result;
        qx_bounds_st out;
    } cases[] = {
        {"same bounds: BR not inside", {0, 0, 10, 10}, 0, {0, 0, 0, 0}},
        {"covering", {-1, -1, 11, 11}, 1, {0, 0, 0, 0}},
        {"right edge covered", {5, -5, 20, 20}, 1, {0, 0, 5, 10}},
        {"left edge covered", {-5, -5, 4, 20}, 1, {4, 0, 10, 10}},
        {"top edge covered", {-5, -5, 20, 3}, 1, {0, 3, 10, 10}},
        {"bottom edge covered", {-5, 6, 20, 20}, 1, {0, 0, 10, 6}},
        {"hole in the middle", {2, 2, 4, 4}, 0, {0, 0, 0, 0}},
        {"only TL corner", {-5, -5, 3, 3}, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The output starts at 7 so that the zeroes expected for result 0 must have been written
        // by the call.
        qx_bounds_st o{7, 7, 7, 7};
        EXPECT_EQ(qx_subtractBounds(&o, &a, &c.b), c.result) << c.name;
        EXPECT_TRUE(sameBounds(o, c.out.left, c.out.top, c.out.right, c.out.bottom)) << c.name;
    }
    // The float b spans a's full height from x 5 on, so 0..5 remains. The intersection starts at
    // max(0, 5) and the union ends at max(10, 20).
    const qx_boundsF_st af{0, 0, 10, 10}, bf{5, -5, 20, 20};
    qx_boundsF_st of;
    EXPECT_EQ(qx_subtractBoundsF(&of, &af, &bf), 1);
    EXPECT_FLOAT_EQ(of.right, 5.0f);
    qx_intersectBoundsF(&of, &af, &bf);
    EXPECT_FLOAT_EQ(of.left, 5.0f);
    qx_unionBoundsF(&of, &af, &bf);
    EXPECT_FLOAT_EQ(of.bottom, 20.0f);
}

}  // namespace
