#include "orientation.h"

#include <qx/codec/transcoder.h>

namespace qx::codec {

int compose_orientation(int a, int b) {
    const int turnsA = a & 3, mirrorA = (a >> 2) & 1;
    const int turnsB = b & 3, mirrorB = (b >> 2) & 1;
    // mirrorB * turnsB * mirrorA * turnsA: moving turnsB past mirrorA reverses it.
    const int turns = (turnsA + (mirrorA ? 4 - turnsB : turnsB)) & 3;
    return turns | (mirrorA ^ mirrorB) << 2;
}

int invert_orientation(int code) {
    const int turns = code & 3, mirror = (code >> 2) & 1;
    return mirror ? (turns | 4) : ((4 - turns) & 3);  // every mirrored code is its own inverse
}

qx_pointT_st<int> turn_point(qx_pointT_st<int> p, int code, int width, int height) {
    // Doubled coordinates about the centre keep odd sizes exact.
    const qx_pointT_st<int> centred = Transcoder_ct::RotateFlipPoint({2 * p.x - width, 2 * p.y - height}, code);
    const bool exchanged = code & 1;
    return {(centred.x + (exchanged ? height : width)) / 2, (centred.y + (exchanged ? width : height)) / 2};
}

}  // namespace qx::codec
