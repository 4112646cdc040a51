#include "appearance_tracker.h"

#include <algorithm>
#include <cmath>

using qx::tracker::FrameView;
using qx::tracker::Patch;
using qx::tracker::RegionF;
using qx::tracker::ScoreMap;

namespace {

constexpr double kTemplateSide = 32;     // templates hold about 32 x 32 samples whatever the target's size
constexpr double kMaxEnlarge = 2;        // small targets are enlarged at most this much
constexpr int kMinTemplateSide = 6;
constexpr double kSearchReach = 0.35;    // the window reaches this share of the template's side beyond it
constexpr double kScaleStep = 1.04;      // sizes tried: one step smaller, the same, one step larger
constexpr double kScaleSmoothing = 0.5;  // share of a size change taken at once
constexpr double kScalePrior = 0.98;     // a size change must win by this factor
constexpr double kMotionPrior = 0.1;     // score lost at the edge of the window by moving off the prediction
constexpr double kLearnRate = 0.06;      // share of a found look that enters the template
constexpr double kVelocityRate = 0.4;    // share of a measured move that enters the velocity
constexpr double kCoastDamping = 0.9;    // a lost target slows down
constexpr float kFoundConfidence = 0.5f, kUncertainConfidence = 0.25f;
constexpr double kConfidenceLow = 0.35, kConfidenceHigh = 0.8;  // correlation mapped to 0 and 1

std::vector<float> greyOf(const Patch& p) {
    std::vector<float> g(p.b.size());
    for (size_t i = 0; i < g.size(); ++i) g[i] = 0.114f * p.b[i] + 0.587f * p.g[i] + 0.299f * p.r[i];
    return g;
}

}  // namespace

qx_V4Tracking_ct::~qx_V4Tracking_ct() = default;

qx_rect_st qx_V4Tracking_ct::frameRect(const Box& b) const {
    const int w = std::clamp(static_cast<int>(std::lround(b.width)), 1, frameWidth_);
    const int h = std::clamp(static_cast<int>(std::lround(b.height)), 1, frameHeight_);
    const int x = std::clamp(static_cast<int>(std::lround(b.cx - b.width / 2)), 0, frameWidth_ - w);
    const int y = std::clamp(static_cast<int>(std::lround(b.cy - b.height / 2)), 0, frameHeight_ - h);
    return {x, y, w, h};
}

qx_rect_st qx_V4Tracking_ct::widened(const qx_rect_st& r, double by) const {
    const int grow = static_cast<int>(std::ceil(by));
    const int left = std::max(0, r.x - grow), top = std::max(0, r.y - grow);
    const int right = std::min(frameWidth_, r.x + r.width + grow), bottom = std::min(frameHeight_, r.y + r.height + grow);
    return {left, top, right - left, bottom - top};
}

int qx_V4Tracking_ct::learn(const qx_bitmap_st& src, const qx_rect_st& target) {
    FrameView frame;
    const int status = reader_.read(src, &frame);
    if (status < 0) return status;
    frameWidth_ = src.width;
    frameHeight_ = src.height;
    const double enlarge = std::min(kMaxEnlarge, kTemplateSide / std::sqrt(static_cast<double>(target.width) * target.height));
    templateWidth_ = std::max(kMinTemplateSide, static_cast<int>(std::lround(target.width * enlarge)));
    templateHeight_ = std::max(kMinTemplateSide, static_cast<int>(std::lround(target.height * enlarge)));
    box_ = {target.x + target.width / 2.0, target.y + target.height / 2.0, static_cast<double>(target.width), static_cast<double>(target.height)};
    Patch p;
    qx::tracker::samplePatch(frame, {static_cast<double>(target.x), static_cast<double>(target.y), static_cast<double>(target.width), static_cast<double>(target.height)},
                             templateWidth_, templateHeight_, &p);
    anchorLook_ = greyOf(p);
    look_ = anchorLook_;
    model_ = qx::tracker::zeroMean(look_.data(), templateWidth_, templateHeight_);
    vx_ = vy_ = 0;
    last_ = {};
    last_.state = QX_V4_ANCHORED;
    last_.confidence = 1;
    last_.box = target;
    last_.cover = target;
    last_.appearance = 1;
    return 0;
}

qx_V4Tracking_ct::Candidate qx_V4Tracking_ct::bestAt(const FrameView& frame, double cx, double cy, double scale,
                                                    int pad) const {
    Candidate c;
    c.width = box_.width * scale;
    c.height = box_.height * scale;
    const double sx = templateWidth_ / c.width, sy = templateHeight_ / c.height;  // samples per pixel
    const int w = templateWidth_ + 2 * pad, h = templateHeight_ + 2 * pad;
    const RegionF region{cx - w / (2 * sx), cy - h / (2 * sy), w / sx, h / sy};
    Patch p;
    qx::tracker::samplePatch(frame, region, w, h, &p);
    const std::vector<float> grey = greyOf(p);
    ScoreMap map;
    qx::tracker::normalisedCorrelation(grey.data(), w, h, model_, &map);
    int bx = pad, by = pad;
    for (int ky = 0; ky < map.rows; ++ky)
        for (int kx = 0; kx < map.columns; ++kx) {
            const double ox = double(kx - pad) / pad, oy = double(ky - pad) / pad;
            const double s = map.at(kx, ky) - kMotionPrior * (ox * ox + oy * oy);
            if (s > c.score) {
                c.score = s;
                c.correlation = map.at(kx, ky);
                bx = kx;
                by = ky;
            }
        }
    // The best placement well away from the peak: a look-alike, or a target with no shape.
    const int apartX = std::max(2, templateWidth_ / 2), apartY = std::max(2, templateHeight_ / 2);
    for (int ky = 0; ky < map.rows; ++ky)
        for (int kx = 0; kx < map.columns; ++kx)
            if (std::abs(kx - bx) >= apartX || std::abs(ky - by) >= apartY) c.rival = std::max<double>(c.rival, map.at(kx, ky));
    // Sub-sample peak position from a parabola through the neighbours.
    auto refine = [](double l, double m, double r) {
        const double d = l - 2 * m + r;
        return d < 0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0.0;
    };
    double fx = bx, fy = by;
    if (bx > 0 && bx + 1 < map.columns) fx += refine(map.at(bx - 1, by), map.at(bx, by), map.at(bx + 1, by));
    if (by > 0 && by + 1 < map.rows) fy += refine(map.at(bx, by - 1), map.at(bx, by), map.at(bx, by + 1));
    c.dx = (fx - pad) / sx;
    c.dy = (fy - pad) / sy;
    c.look.resize(static_cast<size_t>(templateWidth_) * templateHeight_);
    for (int v = 0; v < templateHeight_; ++v)
        std::copy_n(&grey[static_cast<size_t>(by + v) * w + bx], templateWidth_, &c.look[static_cast<size_t>(v) * templateWidth_]);
    return c;
}

int qx_V4Tracking_ct::search(const qx_bitmap_st& src, qx_rect_st* output) {
    FrameView frame;
    const int status = reader_.read(src, &frame);
    if (status < 0) return status;
    const int unsure = last_.unsure;
    const double px = box_.cx + vx_, py = box_.cy + vy_;
    // A target not seen for a while may be further off: the window grows with the frames missed.
    const double reach = kSearchReach * (1 + 0.5 * std::min(unsure, 4));
    const int pad = std::max(3, static_cast<int>(std::ceil(reach * std::sqrt(static_cast<double>(templateWidth_) * templateHeight_))));
    Candidate best;
    for (const double scale : {1.0, 1 / kScaleStep, kScaleStep}) {
        Candidate c = bestAt(frame, px, py, scale, pad);
        if (scale != 1.0) c.score *= kScalePrior;
        if (c.score > best.score) best = std::move(c);
    }
    const float appearance = std::max(0.0f, qx::tracker::correlationCoefficient(best.look.data(), anchorLook_.data(),
                                                                               static_cast<int>(anchorLook_.size())));
    const double likeness = std::max(best.correlation, 0.5 * (best.correlation + appearance));
    const float confidence = static_cast<float>(std::clamp((likeness - kConfidenceLow) / (kConfidenceHigh - kConfidenceLow), 0.0, 1.0));
    const int state = confidence >= kFoundConfidence ? QX_V4_FOUND : confidence >= kUncertainConfidence ? QX_V4_UNCERTAIN : QX_V4_LOST;

    const double oldX = box_.cx, oldY = box_.cy;
    if (state == QX_V4_LOST) {
        box_.cx = px;
        box_.cy = py;
        vx_ *= kCoastDamping;
        vy_ *= kCoastDamping;
    } else {
        box_.cx = px + best.dx;
        box_.cy = py + best.dy;
        box_.width += kScaleSmoothing * (best.width - box_.width);
        box_.height += kScaleSmoothing * (best.height - box_.height);
        const double rate = state == QX_V4_FOUND ? kVelocityRate : kVelocityRate / 2;
        vx_ += rate * ((box_.cx - oldX) - vx_);
        vy_ += rate * ((box_.cy - oldY) - vy_);
    }
    box_.cx = std::clamp(box_.cx, 0.0, static_cast<double>(frameWidth_));
    box_.cy = std::clamp(box_.cy, 0.0, static_cast<double>(frameHeight_));
    if (state == QX_V4_FOUND) {
        for (size_t i = 0; i < look_.size(); ++i) look_[i] += static_cast<float>(kLearnRate) * (best.look[i] - look_[i]);
        model_ = qx::tracker::zeroMean(look_.data(), templateWidth_, templateHeight_);
    }

    last_.state = state;
    last_.confidence = confidence;
    last_.box = frameRect(box_);
    last_.appearance = appearance;
    last_.ambiguity = best.correlation > 0 ? static_cast<float>(std::clamp(best.rival / best.correlation, 0.0, 1.0)) : 1.0f;
    last_.velocityX = static_cast<float>(vx_);
    last_.velocityY = static_cast<float>(vy_);
    last_.searches += 1;
    last_.unsure = state == QX_V4_FOUND ? 0 : unsure + 1;
    const double speed = std::hypot(vx_, vy_) + 0.05 * std::max(box_.width, box_.height);
    last_.cover = state == QX_V4_FOUND ? last_.box : widened(last_.box, speed * last_.unsure);
    *output = last_.box;
    return state;
}
