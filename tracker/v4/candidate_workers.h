// The threads on which one tracker weighs the candidates of a search at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::tracker {

// Started on first use, they wait for work between searches and stop with their owner. Used by the
// owning tracker's thread; the lock guards the job, its generation, what is left of it and the stop.
class CandidateWorkers {
public:
    CandidateWorkers() = default;
    ~CandidateWorkers();
    CandidateWorkers(const CandidateWorkers&) = delete;
    CandidateWorkers& operator=(const CandidateWorkers&) = delete;

    // Runs job(k) for every k in [0, count) and returns when all are done: k = 0 on the calling
    // thread, the others on the workers (on the calling thread too when no thread can be started).
    void run(int count, const std::function<void(int)>& job);

private:
    // Thread of candidate k, which has seen the jobs up to generation `seen`.
    void work(int k, unsigned seen);

    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;  // thread i runs candidate i + 1
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    int left_ = 0;  // worker candidates of the current job not yet done
    unsigned generation_ = 0;
    bool stop_ = false;
};

}  // namespace qx::tracker
