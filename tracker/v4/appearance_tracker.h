// The state of one appearance tracker (QX_V4_*), which the host holds as an opaque pointer.
#pragma once

#include <qx/tracker/tracking_v4.h>

#include <memory>

#include "candidate_workers.h"
#include "colour_model.h"
#include "correlation_map.h"
#include "features.h"
#include "frame_view.h"

// Where the target is, how it moves, and how it looks (the template and colours learned at Init,
// and those adapted since). Used by one thread at a time (the host's); no locks (its candidate
// workers only read it, during a search).
class qx_V4Tracking_ct {
public:
    static std::unique_ptr<qx_V4Tracking_ct> create() { return std::unique_ptr<qx_V4Tracking_ct>(new qx_V4Tracking_ct()); }
    virtual ~qx_V4Tracking_ct();
    qx_V4Tracking_ct(const qx_V4Tracking_ct&) = delete;
    qx_V4Tracking_ct& operator=(const qx_V4Tracking_ct&) = delete;

    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }

    // Learns target (inside src, which is verified). 0, or the negative status of the conversion.
    int learn(const qx_bitmap_st& src, const qx_rect_st& target);
    // Finds the target in src (verified, of the Init frame's size): a QX_V4_ state with output
    // written, or the negative status of the conversion with nothing changed.
    int search(const qx_bitmap_st& src, qx_rect_st* output);

    const qx_V4_trackingResult_st& lastResult() const { return last_; }

private:
    qx_V4Tracking_ct() = default;

    struct Box {
        double cx, cy, width, height;
    };
    // The best placement of the target in a window at one size.
    struct Candidate {
        double score = -2;         // combined score, priors included
        double correlation = 0;    // template correlation at the placement
        double colour = 0;         // colour likelihood at the placement
        double rival = 0;          // best combined score well away from the placement
        double nearScore = -2;     // best combined score near the prediction
        double dx = 0, dy = 0;     // frame pixels from the window's centre
        double width = 0, height = 0;
        int kx = 0, ky = 0;        // placement in the window
        qx::tracker::Features window;  // the window's samples, at this size
    };

    // What a search makes of its best placement.
    struct Verdict {
        int state = QX_V4_LOST;
        bool learn = false;  // clear enough to learn motion and look from
        float confidence = 0, appearance = 0;
        double ambiguity = 1;
    };

    // The best placement of a width x height box in a window of `pad` samples around (cx, cy); its
    // nearScore looks within `reach` target sizes of (cx, cy).
    Candidate bestAt(const qx::tracker::FrameView& frame, double cx, double cy, double width, double height, int pad,
                     double reach) const;
    // The best placement over the sizes and shapes tried, around the prediction (px, py).
    Candidate bestOfSizes(const qx::tracker::FrameView& frame, double px, double py, int pad, double reach) const;
    // State and confidence; `reach` is how far off the prediction (in target sizes) is no surprise,
    // `unsure` the searches since the last one learned from.
    Verdict judge(const Candidate& best, const qx::tracker::Features& found, double reach, int unsure) const;
    // Motion, size and look from a clear sighting (box_ already at it).
    void learnFrom(const Candidate& best, const qx::tracker::Features& found, float appearance, int unsure);
    int searchPad(int unsure) const;
    qx_rect_st frameRect(const Box& b) const;
    qx_rect_st widened(const qx_rect_st& r, double by) const;

    qx::tracker::FrameReader reader_;
    int frameWidth_ = 0, frameHeight_ = 0;
    int templateWidth_ = 0, templateHeight_ = 0;
    qx::tracker::ZeroMeanTemplate anchorModel_;  // the template-sized picture of Init, less its means
    qx::tracker::Features look_;                 // the template-sized picture, adapted since
    qx::tracker::ZeroMeanTemplate model_;
    qx::tracker::ColourModel colours_;
    Box box_{};   // the target as last reported
    Box seen_{};  // the target where it was last found
    double vx_ = 0, vy_ = 0;  // pixels per search
    int sightings_ = 0;       // searches learned from since Init
    int missed_ = 0;          // searches since the last one learned from
    double typicalAppearance_ = 1;  // what the appearance check usually gives for this target
    qx_V4_trackingResult_st last_{};
    // Weigh a search's sizes at once; behind a pointer, as a const search uses them.
    std::unique_ptr<qx::tracker::CandidateWorkers> workers_ = std::make_unique<qx::tracker::CandidateWorkers>();
};
