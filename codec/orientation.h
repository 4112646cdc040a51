// Orientation codes as the eight transforms of the square: code = quarter turns clockwise (code & 3)
// followed by a horizontal mirror (code >> 2). Unlike plain code arithmetic (adding the turns and
// XOR-ing the mirrors), composition here accounts for a mirror reversing the sense of later turns.
#pragma once

#include <qx/image/geometry.h>

namespace qx::codec {

// The code of "first a, then b".
int compose_orientation(int a, int b);
// The code that undoes `code`.
int invert_orientation(int code);
// The transform that takes a picture of orientation `from` to one of orientation `to`, a code
// meaning the transform that shows the picture upright.
inline int orientation_change(int from, int to) { return compose_orientation(from, invert_orientation(to)); }

// Point (x, y) of a width x height picture (pixel-edge coordinates, 0..width) turned by `code`,
// in the coordinates of the turned picture.
qx_pointT_st<int> turn_point(qx_pointT_st<int> p, int code, int width, int height);

}  // namespace qx::codec
