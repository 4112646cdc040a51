#include "appearance_tracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "patch_sampler.h"

using qx::tracker::Features;
using qx::tracker::FrameView;
using qx::tracker::Patch;
using qx::tracker::RegionF;
using qx::tracker::ScoreMap;

namespace {

constexpr double kTemplateSide = 32;     // templates hold about 32 x 32 samples for a large target,
constexpr double kMaxEnlarge = 1;        // and a small one at its own resolution (cheaper, no worse)
constexpr int kMinTemplateSide = 6;      // samples a side at least (a tiny target is enlarged to it)
constexpr double kSearchReach = 0.35;    // the window reaches this share of the template's side beyond it
constexpr int kMaxWidening = 12;         // frames missed after which the window stops growing
constexpr double kScaleStep = 1.04;      // sizes tried: one step smaller, the same, one step larger,
constexpr double kShapeStep = 1.03;      // and one step narrower and wider (a person turns or strides)
constexpr double kScalePrior = 0.999;    // a size change must win by this factor,
constexpr double kShapePrior = 0.99;     // a shape change by this one
constexpr double kAnchorSizeShare = 0.5;  // weight of the anchor's look, beside the adapted one, in a size
constexpr double kScaleSmoothing = 0.5;  // share of a size change taken at once
constexpr double kMotionPrior = 0.5;     // score lost per squared target size away from the prediction
constexpr double kColourShare = 0.45;    // share of the colour likelihood in the combined score
constexpr float kLearnRate = 0.08f;      // share of a found look that enters the template
constexpr float kColourRate = 0.04f;     // share of a found look's colours that enters the histograms
constexpr double kVelocityRate = 0.15;   // share of a measured move that enters the velocity: a slow
                                         // estimate, which a look-alike passing by cannot turn round
// A placement further than kJumpLimit (in target widths and heights) from the prediction is doubted;
// a fast target (kJumpLimitBySpeed times the square of its speed in target sizes per frame) and one
// not seen for a while may be further off. A jump is believed when it beats everything near the
// path by kJumpMargin.
constexpr double kJumpLimit = 0.15, kJumpLimitBySpeed = 1.7, kJumpLimitGrowth = 0.05, kJumpDoubt = 0.5;
constexpr double kJumpMargin = 0.1;
// Confidence on the path: full within kJumpCalm of the reach, falling beyond it to kJumpBelieved.
constexpr double kJumpCalm = 0.75, kJumpFall = 3.2, kJumpBelieved = 0.75;
// Until the motion is known (a few sightings) a jump of this much more is no surprise.
constexpr double kStartSlack = 0.35, kSightingsToSettle = 4;
// The appearance check, against its usual value (an average over sightings): below kDriftRatio of
// it the look is not the target's, or not all of it, and is not learned from; the confidence falls
// from kLookClear of it to nothing at kLookGone.
constexpr double kDriftRatio = 0.6, kTypicalRate = 0.1;
constexpr double kLookClear = 0.85, kLookGone = 0.45;
// A target moving faster than this (target sizes per search) has a direction; a best match that
// moves against it by kReversal of its speed is more likely a crosser going the other way; one with
// the target's look is a turn, which keeps kTurnDoubt of the confidence.
constexpr double kMovingSpeed = 0.02, kReversal = 0.25, kTurnDoubt = 0.8;
constexpr double kCoverGrowth = 0.05;    // share of the target's size the cover grows by per frame missed
// A rival placement scoring above this share of the best makes the result ambiguous, and one at
// kAmbiguityLost of it leaves no confidence: two look-alikes, and no telling which is which.
// The confidence falls from kAmbiguityClear on.
constexpr double kAmbiguityStart = 0.7, kAmbiguityLost = 0.95, kAmbiguityClear = 0.5;
constexpr float kFoundConfidence = 0.5f;
constexpr double kSeenLikeness = 0.25;   // below this the best placement does not look like the target
constexpr double kConfidenceLow = 0.2, kConfidenceHigh = 0.55;  // combined score mapped to 0 and 1

Features sampled(const FrameView& frame, const RegionF& region, int width, int height) {
    Patch p;
    qx::tracker::samplePatch(frame, region, width, height, &p);
    Features f;
    qx::tracker::featuresOf(p, &f);
    return f;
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

int qx_V4Tracking_ct::searchPad(int unsure) const {
    // A target not seen for a while may be further off: the window grows with the frames missed.
    const double reach = kSearchReach * (1 + 0.25 * std::min(unsure, kMaxWidening));
    return std::max(3, static_cast<int>(std::ceil(reach * std::sqrt(static_cast<double>(templateWidth_) * templateHeight_))));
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
    box_ = {target.x + target.width / 2.0, target.y + target.height / 2.0, static_cast<double>(target.width),
            static_cast<double>(target.height)};
    // The target with the surroundings a search will see, for the colour contrast.
    const int pad = searchPad(0);
    const double sx = templateWidth_ / box_.width, sy = templateHeight_ / box_.height;
    const int w = templateWidth_ + 2 * pad, h = templateHeight_ + 2 * pad;
    const Features around = sampled(frame, {box_.cx - w / (2 * sx), box_.cy - h / (2 * sy), w / sx, h / sy}, w, h);
    colours_.learn(around, pad, pad, templateWidth_, templateHeight_);
    look_ = qx::tracker::cropped(around, pad, pad, templateWidth_, templateHeight_);
    anchorModel_ = qx::tracker::zeroMean(look_);
    model_ = anchorModel_;
    seen_ = box_;
    vx_ = vy_ = 0;
    sightings_ = 0;
    missed_ = 0;
    typicalAppearance_ = 1;
    last_ = {};
    last_.state = QX_V4_ANCHORED;
    last_.confidence = 1;
    last_.box = target;
    last_.cover = target;
    last_.appearance = 1;
    return 0;
}

qx_V4Tracking_ct::Candidate qx_V4Tracking_ct::bestAt(const FrameView& frame, double cx, double cy, double width,
                                                    double height, int pad, double reach) const {
    Candidate c;
    c.width = width;
    c.height = height;
    const double sx = templateWidth_ / c.width, sy = templateHeight_ / c.height;  // samples per pixel
    const int w = templateWidth_ + 2 * pad, h = templateHeight_ + 2 * pad;
    c.window = sampled(frame, {cx - w / (2 * sx), cy - h / (2 * sy), w / sx, h / sy}, w, h);
    ScoreMap correlation, colour;
    qx::tracker::normalisedCorrelation(c.window, model_, &correlation);
    colours_.placementScores(c.window, templateWidth_, templateHeight_, &colour);
    std::vector<float> combined(correlation.scores.size());
    for (size_t i = 0; i < combined.size(); ++i)
        combined[i] = static_cast<float>((1 - kColourShare) * correlation.scores[i] + kColourShare * colour.scores[i]);
    // The motion prior: placements away from the prediction lose score by the square of the distance.
    const int columns = correlation.columns, rows = correlation.rows;
    for (int ky = 0; ky < rows; ++ky)
        for (int kx = 0; kx < columns; ++kx) {
            const double ox = double(kx - pad) / templateWidth_, oy = double(ky - pad) / templateHeight_;
            combined[static_cast<size_t>(ky) * columns + kx] -= static_cast<float>(kMotionPrior * (ox * ox + oy * oy));
        }
    const auto peak = std::max_element(combined.begin(), combined.end()) - combined.begin();
    c.kx = static_cast<int>(peak % columns);
    c.ky = static_cast<int>(peak / columns);
    c.score = combined[peak];
    c.correlation = correlation.at(c.kx, c.ky);
    c.colour = colour.at(c.kx, c.ky);
    // The best placement within `reach` of the prediction, to judge a jump beyond it.
    for (int ky = 0; ky < rows; ++ky)
        for (int kx = 0; kx < columns; ++kx)
            if (std::hypot(double(kx - pad) / templateWidth_, double(ky - pad) / templateHeight_) <= reach)
                c.nearScore = std::max<double>(c.nearScore, combined[static_cast<size_t>(ky) * columns + kx]);
    // The best placement well away from the peak: a look-alike, or a target with no shape.
    const int apartX = std::max(2, templateWidth_ / 2), apartY = std::max(2, templateHeight_ / 2);
    for (int ky = 0; ky < rows; ++ky)
        for (int kx = 0; kx < columns; ++kx)
            if (std::abs(kx - c.kx) >= apartX || std::abs(ky - c.ky) >= apartY)
                c.rival = std::max<double>(c.rival, combined[static_cast<size_t>(ky) * columns + kx]);
    // Sub-sample peak position from a parabola through the neighbours.
    auto at = [&](int kx, int ky) { return double{combined[static_cast<size_t>(ky) * columns + kx]}; };
    auto refine = [](double l, double m, double r) {
        const double d = l - 2 * m + r;
        return d < 0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0.0;
    };
    double fx = c.kx, fy = c.ky;
    if (c.kx > 0 && c.kx + 1 < columns) fx += refine(at(c.kx - 1, c.ky), at(c.kx, c.ky), at(c.kx + 1, c.ky));
    if (c.ky > 0 && c.ky + 1 < rows) fy += refine(at(c.kx, c.ky - 1), at(c.kx, c.ky), at(c.kx, c.ky + 1));
    c.dx = (fx - pad) / sx;
    c.dy = (fy - pad) / sy;
    return c;
}

qx_V4Tracking_ct::Candidate qx_V4Tracking_ct::bestOfSizes(const FrameView& frame, double px, double py, int pad,
                                                         double reach) const {
    // The size is chosen by the template alone: the colour likelihood favours boxes inside the
    // target, which would shrink it. Widths alone change too (a person who turns or strides). A
    // lost target is looked for at its last size only.
    const double widths[] = {1.0, 1 / kScaleStep, kScaleStep, 1 / kShapeStep, kShapeStep};
    const double heights[] = {1.0, 1 / kScaleStep, kScaleStep, 1.0, 1.0};
    constexpr int kSizes = 5;
    const int sizes = last_.state == QX_V4_LOST ? 1 : kSizes;
    std::array<Candidate, kSizes> candidates;
    std::array<double, kSizes> anchored{};
    auto weigh = [&](int k) {
        candidates[k] = bestAt(frame, px, py, box_.width * widths[k], box_.height * heights[k], pad, reach);
        // Judged against the anchor's look too: the adapted template follows a size that lags.
        const Candidate& c = candidates[k];
        anchored[k] = qx::tracker::correlationCoefficient(
            qx::tracker::cropped(c.window, c.kx, c.ky, templateWidth_, templateHeight_), anchorModel_);
    };
    // The sizes are weighed at once, each on a thread of its own: a candidate only reads what the
    // tracker has learned, and the choice below takes them in order, so the result is the same.
    workers_->run(sizes, weigh);
    Candidate best;
    double bestFit = -2;
    for (int k = 0; k < sizes; ++k) {
        const double prior = k == 0 ? 1.0 : k < 3 ? kScalePrior : kShapePrior;
        const double fit = (candidates[k].correlation + kAnchorSizeShare * anchored[k]) * prior;
        if (fit > bestFit) {
            bestFit = fit;
            best = std::move(candidates[k]);
        }
    }
    return best;
}

qx_V4Tracking_ct::Verdict qx_V4Tracking_ct::judge(const Candidate& best, const Features& found, double reach,
                                                  int unsure) const {
    Verdict v;
    v.appearance = std::max(0.0f, 0.5f * qx::tracker::correlationCoefficient(found, anchorModel_) +
                                      0.5f * colours_.anchorLikeness(found));
    v.ambiguity = best.score > 0 ? std::clamp(best.rival / best.score, 0.0, 1.0) : 1.0;
    const double combined = (1 - kColourShare) * best.correlation + kColourShare * best.colour;
    const double likeness = std::clamp((combined - kConfidenceLow) / (kConfidenceHigh - kConfidenceLow), 0.0, 1.0);
    // A jump off the path is believed when nothing near the path comes close: the target turned or
    // sped up. Otherwise it is more likely a look-alike than the target.
    const double jump = std::hypot(best.dx / box_.width, best.dy / box_.height) / reach;
    const bool turned = best.score - best.nearScore >= kJumpMargin;
    const bool consistent = jump <= 1 || turned;
    // The appearance check: a look far from the anchor's, by the measure of what this target
    // usually gives, is a partly hidden target or drift onto something else.
    const double look = v.appearance / typicalAppearance_;
    const bool recognised = look >= kDriftRatio;
    // The move this placement means, against the motion learned (the window is centred on the
    // prediction, the learned motion on from the last sighting). A reversal that looks like the
    // anchor is the target turning round; one that does not is a crosser walking the other way,
    // taken for the target.
    const double velX = vx_ / box_.width, velY = vy_ / box_.height, speed = std::hypot(velX, velY);
    const double moveX = velX + best.dx / box_.width / (unsure + 1),
                 moveY = velY + best.dy / box_.height / (unsure + 1);
    const bool reversed = sightings_ >= kSightingsToSettle && speed > kMovingSpeed &&
                          moveX * velX + moveY * velY < -kReversal * speed * speed;
    const bool crossed = reversed && look < kLookClear;

    // Learned from only when clear: like the target, not ambiguous, on the path, like the anchor.
    const double distinct = std::clamp((kAmbiguityLost - v.ambiguity) / (kAmbiguityLost - kAmbiguityStart), 0.0, 1.0);
    const double clear = likeness * distinct * (consistent ? 1.0 : kJumpDoubt) *
                         (recognised ? 1.0 : look / kDriftRatio);
    v.learn = clear >= kFoundConfidence && consistent && recognised && !crossed;
    // The confidence grades what the state only gates: it falls with a rival's score from
    // kAmbiguityClear on, with the distance off the path beyond kJumpCalm of the reach, with a
    // reversal, and with the look's distance from the anchor's below kLookClear of the usual.
    const double unambiguous = std::clamp((kAmbiguityLost - v.ambiguity) / (kAmbiguityLost - kAmbiguityClear), 0.0,
                                          1.0);
    const double offPath = std::max(0.0, jump - kJumpCalm);
    const double onPath = (consistent ? std::max(kJumpBelieved, 1 / (1 + kJumpFall * offPath * offPath)) : kJumpDoubt) *
                          (crossed    ? kJumpDoubt
                           : reversed ? kTurnDoubt
                                      : 1.0);
    const double anchorLike = std::clamp((look - kLookGone) / (kLookClear - kLookGone), 0.0, 1.0);
    v.confidence = static_cast<float>(likeness * unambiguous * onPath * anchorLike);
    // Found is said of a sighting both clear and sure; one learned from but doubted (a target
    // partly hidden) is uncertain, and a result not found is never as sure as a found one.
    v.state = v.learn && v.confidence >= kFoundConfidence ? QX_V4_FOUND
              : likeness >= kSeenLikeness                 ? QX_V4_UNCERTAIN
                                                          : QX_V4_LOST;
    if (v.state != QX_V4_FOUND) v.confidence = std::min(v.confidence, kFoundConfidence - 0.01f);
    return v;
}

void qx_V4Tracking_ct::learnFrom(const Candidate& best, const Features& found, float appearance, int unsure) {
    // The first sightings are averaged, later ones enter slowly.
    const double rate = std::max(kVelocityRate, 1.0 / (sightings_ + 1));
    vx_ += rate * ((box_.cx - seen_.cx) / (unsure + 1) - vx_);
    vy_ += rate * ((box_.cy - seen_.cy) / (unsure + 1) - vy_);
    sightings_ += 1;
    typicalAppearance_ += kTypicalRate * (appearance - typicalAppearance_);
    seen_ = box_;
    box_.width += kScaleSmoothing * (best.width - box_.width);
    box_.height += kScaleSmoothing * (best.height - box_.height);
    for (int ch = 0; ch < qx::tracker::kFeatureChannels; ++ch)
        for (size_t i = 0; i < look_.planes[ch].size(); ++i)
            look_.planes[ch][i] += kLearnRate * (found.planes[ch][i] - look_.planes[ch][i]);
    look_.bins = found.bins;
    model_ = qx::tracker::zeroMean(look_);
    colours_.adapt(best.window, best.kx, best.ky, templateWidth_, templateHeight_, kColourRate);
}

int qx_V4Tracking_ct::search(const qx_bitmap_st& src, qx_rect_st* output) {
    FrameView frame;
    const int status = reader_.read(src, &frame);
    if (status < 0) return status;
    // Motion is learned only from clear sightings: the prediction runs on from the last one.
    const int unsure = missed_;
    const double px = seen_.cx + vx_ * (unsure + 1), py = seen_.cy + vy_ * (unsure + 1);
    // How far from the prediction the target may be without surprise, in target sizes: more for a
    // fast target (a walker's speed varies with his stride), for one not seen for a while, and while
    // the motion is still being learned.
    const double speed = std::hypot(vx_ / box_.width, vy_ / box_.height);
    const double slack = kStartSlack * std::exp(-sightings_ / kSightingsToSettle);
    const double reach = kJumpLimit + kJumpLimitBySpeed * speed * speed + kJumpLimitGrowth * unsure + slack;
    const Candidate best = bestOfSizes(frame, px, py, searchPad(unsure), reach);
    const Features found = qx::tracker::cropped(best.window, best.kx, best.ky, templateWidth_, templateHeight_);
    const Verdict verdict = judge(best, found, reach, unsure);

    box_.cx = std::clamp(verdict.state == QX_V4_LOST ? px : px + best.dx, 0.0, static_cast<double>(frameWidth_));
    box_.cy = std::clamp(verdict.state == QX_V4_LOST ? py : py + best.dy, 0.0, static_cast<double>(frameHeight_));
    if (verdict.learn) learnFrom(best, found, verdict.appearance, unsure);
    missed_ = verdict.learn ? 0 : unsure + 1;

    last_.state = verdict.state;
    last_.confidence = verdict.confidence;
    last_.box = frameRect(box_);
    last_.appearance = verdict.appearance;
    last_.ambiguity = static_cast<float>(verdict.ambiguity);
    last_.velocityX = static_cast<float>(vx_);
    last_.velocityY = static_cast<float>(vy_);
    last_.searches += 1;
    last_.unsure = verdict.state == QX_V4_FOUND ? 0 : last_.unsure + 1;
    const double drift = std::hypot(vx_, vy_) + kCoverGrowth * std::max(box_.width, box_.height);
    last_.cover = verdict.state == QX_V4_FOUND ? last_.box : widened(last_.box, drift * last_.unsure);
    *output = last_.box;
    return verdict.state;
}
