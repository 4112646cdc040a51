#include "tracking_set_trackers.h"

namespace tracking_set {

// A new tracker joins the comparison with one row here and an adapter of its own.
const std::vector<TrackerEntry>& tracker_table() {
    static const std::vector<TrackerEntry> table = {
        {"qx-v3", "Pursek colour-profile tracker (QX_V3_Tracking*)", make_qx_v3},
        {"qx-v4", "Pursek appearance tracker (QX_V4_Tracking*)", make_qx_v4},
        {"csrt", "OpenCV CSRT (contrib tracking module)", make_csrt},
        {"kcf", "OpenCV KCF (contrib tracking module)", make_kcf},
    };
    return table;
}

}  // namespace tracking_set
