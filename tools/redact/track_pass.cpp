/*
 * Runs the planned walks on a small pool of threads and joins what they saw into the table.
 * track_targets enters the anchors, sorts the walks and starts workers that take them one at a
 * time from a WalkQueue; each walk writes its sightings straight into the shared vectors.
 * Meanwhile the calling thread reports progress from the queue's counter. The workers are joined
 * before the failure or the sightings are read, so those reads see everything written.
 */
#include "track_pass.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "exit_codes.h"
#include "interrupt.h"
#include "track_runs.h"
#include "walker.h"

namespace qx_redact {
namespace {

constexpr unsigned kMaxTrackingThreads = 8;
constexpr auto kProgressPoll = std::chrono::milliseconds(100);

// The sightings of both directions over frames first..first+count-1 of each target. Walks of one
// direction of one target never share a frame, so threads write disjoint elements.
struct Sightings {
    // Indexed by target, then by frame minus `first`. Both are sized before the workers start and
    // not resized while they run, since that would move elements being written.
    std::vector<std::vector<Sighting>> forward, backward;
};

// Shared by the tracking threads: the next walk to take, the searches done, the first failure.
class WalkQueue {
public:
    explicit WalkQueue(std::vector<TrackRun> runs) : m_runs(std::move(runs)) {}

    const TrackRun* next() {
        // The atomic add gives each walk to one thread. The counter may run past the end, where
        // the null returned ends the worker's loop.
        const size_t i = m_next.fetch_add(1);
        return i < m_runs.size() && !stopped() ? &m_runs[i] : nullptr;
    }
    // Relaxed order is enough, as the count only drives progress and the wait; joining the threads
    // is what makes the sightings visible.
    void searched() { m_done.fetch_add(1, std::memory_order_relaxed); }
    long long done() const { return m_done.load(std::memory_order_relaxed); }
    void fail(RunFailure f) {
        std::lock_guard lock(m_mutex);
        // Later failures are dropped, so the reason reported is the first to arrive here.
        if (!m_failure) m_failure = std::move(f);
        m_stop = true;
    }
    // walk asks this before each frame, so a failure or an interrupt also ends the other walks
    // early.
    bool stopped() const { return m_stop.load() || interrupted(); }
    std::optional<RunFailure> failure() {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    const std::vector<TrackRun> m_runs;
    std::atomic<size_t> m_next{0};
    std::atomic<long long> m_done{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;  // guards m_failure
    std::optional<RunFailure> m_failure;
};

// Walks from one anchor, writing what it sees into `out`.
void walk(const TrackRun& run, const FrameStore& store, int first, const TrackingScale& scale,
          const std::vector<TargetPlan>& targets, const std::string& input, WalkQueue& queue, Sightings& out) {
    const TargetPlan& target = targets[run.target];
    const Anchor& anchor = target.anchors[run.anchor];
    // The step picks the vector, which keeps a forward and a backward walk over the same frames
    // apart.
    std::vector<Sighting>& seen = (run.step > 0 ? out.forward : out.backward)[run.target];
    const auto failed = [&](int frame, const std::string& why) {
        queue.fail({kExitFailure, input + ": frame " + std::to_string(frame) + ": target " +
                                      std::to_string(target.number) + ": " + why});
    };
    BgrImage frame;
    std::string error;
    if (!store.get(anchor.frame, &frame, &error)) return failed(anchor.frame, error);
    // Each walk has a walker of its own, so threads share no tracker state.
    Walker walker(scale);
    if (!walker.start(frame, anchor.rect, std::nullopt, &error)) return failed(anchor.frame, error);
    // The anchor frame is only learned from, so the search starts one step on; `end` is included,
    // so it stops one step past it. Anchor 20, step -1 and end 11 search frames 19 down to 11, the
    // 9 that TrackRun::frames counts.
    for (int n = anchor.frame + run.step; n != run.end + run.step && !queue.stopped(); n += run.step) {
        if (!store.get(n, &frame, &error)) return failed(n, error);
        Sighting s;
        if (!walker.step(frame, &s, &error)) return failed(n, error);
        seen[static_cast<size_t>(n - first)] = s;
        queue.searched();
    }
}

}  // namespace

std::optional<RunFailure> track_targets(const FrameStore& store, int first, int last, const TrackingScale& scale,
                                        const std::vector<TargetPlan>& targets, const std::string& input,
                                        const TrackProgress& progress, TrackTable* table) {
    // Both ends are included: 10..19 is 10 frames.
    const size_t count = static_cast<size_t>(last - first + 1);
    Sightings sightings;
    sightings.forward.assign(targets.size(), std::vector<Sighting>(count));
    sightings.backward = sightings.forward;
    for (size_t t = 0; t < targets.size(); ++t)
        for (const Anchor& a : targets[t].anchors) {
            // Its index into the sightings would fall outside the vectors.
            if (a.frame < first || a.frame > last) continue;
            const Sighting given{true, TrackResult::anchored, 1.0f, a.rect, a.rect};
            sightings.forward[t][static_cast<size_t>(a.frame - first)] = given;
            // Entered in both directions, so the join gives anchored at full confidence whichever
            // side leads.
            sightings.backward[t][static_cast<size_t>(a.frame - first)] = given;
        }

    std::vector<TrackRun> runs = plan_runs(targets, first, last);
    long long total = 0;
    const auto length = [&](const TrackRun& r) { return r.frames(targets[r.target].anchors[r.anchor].frame); };
    // Long walks first, so that no thread is left with a long one at the end.
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const TrackRun& a, const TrackRun& b) { return length(a) > length(b); });
    for (const TrackRun& r : runs) total += length(r);
    // hardware_concurrency may return 0, hence the max with 1. Without any walks there are no
    // threads, and the total of 0 skips the wait below.
    const unsigned threads = static_cast<unsigned>(
        std::min<size_t>({runs.size(), std::max(1u, std::thread::hardware_concurrency()), kMaxTrackingThreads}));
    WalkQueue queue(std::move(runs));
    {
        // A jthread joins in its destructor, so the closing brace of this block waits for every
        // worker while the queue and the sightings still exist.
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([&] {
                while (const TrackRun* r = queue.next())
                    walk(*r, store, first, scale, targets, input, queue, sightings);
            });
        // Without a stop this ends only when the count reaches the total, so walk must count
        // exactly the frames that TrackRun::frames promises.
        while (queue.done() < total && !queue.stopped()) {
            if (progress) progress(queue.done(), total);
            std::this_thread::sleep_for(kProgressPoll);
        }
    }
    // Tested before the failure, so an interrupted run says so even if a walk failed as well.
    if (interrupted()) return RunFailure{kExitInterrupted, "interrupted"};
    if (auto f = queue.failure()) return f;
    // The loop can end without having reported the final count.
    if (progress) progress(total, total);

    // Reached only on success; a failed or interrupted run leaves the caller's table untouched.
    table->assign(targets.size(), std::vector<FrameTrack>(count));
    for (size_t t = 0; t < targets.size(); ++t)
        for (size_t i = 0; i < count; ++i)
            (*table)[t][i] = join_sightings(sightings.forward[t][i], sightings.backward[t][i]);
    return std::nullopt;
}

}  // namespace qx_redact
