// Generated corpus of the telemetry footer fuzz target: a footer written by the layout's own
// writer with every field set, each of its truncations, and each of its bytes set to 0x00 and 0xFF.
#include "replay.h"

#include <qx/codec/std_meta_info.h>

#include <string>

void replay_generated(const replay_sink_ft& run) {
    qx_stdMetaInfo_ct meta;
    meta.SetFooterSize(QX_STD_META_BYTES);
    meta.SetMissionTime(1234);
    meta.SetLatitude(37.5f);
    const qx_rectT_st<int> roi = {1, 2, 3, 4};
    meta.SetRoi(&roi);
    meta.SetResult(3, -5, 6);
    meta.SetReserved(5, 1e30f);
    std::string seed(QX_STD_META_BYTES + 4, '\x7f');
    meta.Serialize(nullptr, seed.data());
    run(seed);
    for (std::size_t length = 0; length < seed.size(); ++length) run(seed.substr(0, length));
    for (std::size_t at = 0; at < seed.size(); ++at)
        for (char value : {'\0', '\xFF'}) {
            std::string edited = seed;
            edited[at] = value;
            run(edited);
        }
}
