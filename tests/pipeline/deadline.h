// Runs a piece of a race test on a thread of its own and ends the test process when it does not
// finish in time: a deadlock fails the test with a message instead of hanging the run.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace qx_test {

template <class Fn>
void run_with_deadline(const char* what, std::chrono::seconds limit, Fn&& fn) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner([&] {
        fn();
        done.set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish within %lld s: deadlock\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }
    runner.join();
}

}  // namespace qx_test
