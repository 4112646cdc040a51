/*
 * Spreads a batch of numbered jobs over threads kept between batches: the caller takes job 0 and
 * thread k job k. run() publishes a batch under lock_ by raising generation_, which work()
 * compares with the last value it saw, then waits until left_ is zero. One caller at a time, since
 * the batch fields are shared.
 */
#include "candidate_workers.h"

#include <algorithm>
#include <system_error>

namespace qx::tracker {

CandidateWorkers::~CandidateWorkers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void CandidateWorkers::run(int count, const std::function<void(int)>& job) {
    while (static_cast<int>(threads_.size()) < count - 1) {
        try {
            // A new thread takes jobs from the next one on (the caller alone changes the generation).
            threads_.emplace_back(&CandidateWorkers::work, this, static_cast<int>(threads_.size()) + 1, generation_);
        } catch (const std::system_error&) {
            break;  // the candidates without a thread run here
        }
    }
    const int onWorkers = std::min(count - 1, static_cast<int>(threads_.size()));
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = &job;
        // With count 5 and only 2 threads, count_ is 3: jobs 1 and 2 go to the threads, while 0, 3
        // and 4 run here.
        count_ = onWorkers + 1;
        left_ = onWorkers;
        ++generation_;
    }
    wake_.notify_all();
    job(0);
    for (int k = onWorkers + 1; k < count; ++k) job(k);
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return left_ == 0; });
    job_ = nullptr;
}

void CandidateWorkers::work(int k, unsigned seen) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        // A thread beyond a smaller batch is not counted in left_, so it must skip without
        // decrementing.
        if (k >= count_) continue;
        const std::function<void(int)>* job = job_;
        // Released during the job, or the jobs would run one after another.
        hold.unlock();
        (*job)(k);
        hold.lock();
        if (--left_ == 0) done_.notify_one();
    }
}

}  // namespace qx::tracker
