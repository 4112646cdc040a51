// The targets of a run and the boxes they are anchored at, from --target and --boxes.
#pragma once

#include <string>
#include <vector>

#include "boxes_csv.h"
#include "options.h"

namespace qx_redact {

struct Anchor {
    int frame = 0;
    Rect rect;  // full-frame pixels
};

struct TargetPlan {
    int number = 0;               // as in the tracks file
    std::vector<Anchor> anchors;  // by frame, one per frame
};

// Gathers the anchors of each target: a --target with an ID and the --boxes rows of that target
// number belong to one target; a --target without an ID is a target of its own (also when its box
// overlaps another's), numbered with the lowest number no other target takes, in the order given.
// Where a --target and a --boxes row give one target two boxes for one frame, the --target wins.
// `specs` have their frames resolved. False with a reason when two --target give one target
// different boxes in the same frame. Targets come out by number.
bool plan_targets(const std::vector<TargetSpec>& specs, const std::vector<GivenBox>& boxes,
                  std::vector<TargetPlan>* out, std::string* error);

}  // namespace qx_redact
