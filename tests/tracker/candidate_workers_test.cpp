// The candidate workers run every candidate of a job exactly once, job after job, whatever the
// count: a worker that took a job of its generation twice, or one of an earlier job, shows here.
#include "v4/candidate_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(CandidateWorkers, RunsEveryCandidateOnceForEachJob) {
    qx::tracker::CandidateWorkers workers;
    for (const int count : {5, 1, 3, 5, 2, 5}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::thread::id> on(count);
        workers.run(count, [&](int k) {
            ++runs[k];
            on[k] = std::this_thread::get_id();
        });
        for (int k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << "candidate " << k << " of " << count;
        EXPECT_EQ(on[0], std::this_thread::get_id()) << "the first candidate runs on the caller";
        for (int k = 1; k < count; ++k) EXPECT_NE(on[k], on[0]) << "candidate " << k << " on a worker";
    }
}
