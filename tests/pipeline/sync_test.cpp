#include "deadline.h"
#include "sync/lock_manager.h"
#include "sync/sync_condition.h"
#include "sync/sync_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using qx_test::run_with_deadline;

namespace {

int try_lock_from_other_thread(sync_mutex_it& m) {
    int result = -2;
    std::thread([&] {
        result = m.TryLock();
        if (result == 0)
            m.Unlock();
    }).join();
    return result;
}

TEST(WcsMutex, IsRecursiveForItsOwnerAndBusyForOthers) {
    wcs_mutex_ct m;
    ASSERT_EQ(m.Lock(), 0);
    EXPECT_EQ(m.TryLock(), 0);  // recursion
    EXPECT_EQ(try_lock_from_other_thread(m), 1);
    EXPECT_EQ(m.Unlock(), 0);
    EXPECT_EQ(try_lock_from_other_thread(m), 1);  // still held once
    EXPECT_EQ(m.Unlock(), 0);
    EXPECT_EQ(try_lock_from_other_thread(m), 0);
    EXPECT_NE(m.GetHandle(), nullptr);
}

// The interfaces' own operations answer failure; a condition's interface timed wait is one of them.
TEST(SyncInterfaces, OwnOperationsAnswerFailure) {
    struct bare_mutex : sync_mutex_it {};
    struct bare_condition : sync_condition_it {};
    bare_mutex m;
    bare_condition c;
    EXPECT_EQ(m.GetHandle(), nullptr);
    EXPECT_EQ(m.Lock(), -1);
    EXPECT_EQ(m.TryLock(), -1);
    EXPECT_EQ(m.Unlock(), -1);
    EXPECT_EQ(c.Signal(), -1);
    EXPECT_EQ(c.Broadcast(), -1);
    EXPECT_EQ(c.Wait(&m), -1);
    EXPECT_EQ(c.TimedWait(&m, 1000), -1);

    win_condition_ct cond;
    wcs_mutex_ct mutex;
    sync_condition_it& as_interface = cond;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(as_interface.TimedWait(&mutex, 10000), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(WinCondition, SignalWithoutWaiterIsLost) {
    win_condition_ct cond;
    wcs_mutex_ct m;
    EXPECT_EQ(cond.Signal(), 0);
    EXPECT_EQ(cond.Broadcast(), 0);
    m.Lock();
    EXPECT_EQ(cond.WaitTimeout(&m, 30), 1);
    m.Unlock();
}

TEST(WinCondition, ZeroTimeoutReturnsAtOnceHoldingTheMutex) {
    win_condition_ct cond;
    wcs_mutex_ct m;
    m.Lock();
    EXPECT_EQ(cond.WaitTimeout(&m, 0), 1);
    EXPECT_EQ(try_lock_from_other_thread(m), 1);
    m.Unlock();
    EXPECT_EQ(try_lock_from_other_thread(m), 0);
}

TEST(WinCondition, NullMutexSleepRunsItsTime) {
    win_condition_ct cond;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cond.WaitTimeout(nullptr, 100), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 95ms);
}

TEST(WinCondition, NullMutexSleepIsEndedBySignal) {
    win_condition_ct cond;
    run_with_deadline("null-mutex sleep", 60s, [&] {
        std::atomic<int> result{-2};
        std::thread sleeper([&] { result = cond.WaitTimeout(nullptr, 30000); });
        // A signal before the sleeper is inside is lost, so keep signalling until it wakes.
        while (result == -2) {
            cond.Signal();
            std::this_thread::sleep_for(1ms);
        }
        sleeper.join();
        EXPECT_EQ(result, 0);
    });
}

// The signaller holds the mutex the waiter re-takes: Signal must return once the waiter has left
// its wait, and the waiter must then be out of the condition (a second signal is lost).
TEST(WinCondition, SignalReturnsOnceTheWaiterLeftWhileTheSignallerHoldsTheMutex) {
    win_condition_ct cond;
    wcs_mutex_ct m;
    run_with_deadline("signal under the mutex", 60s, [&] {
        bool waiting = false;  // guarded by m
        int first = -2, second = -2;
        std::thread waiter([&] {
            m.Lock();
            waiting = true;
            first = cond.Wait(&m);
            second = cond.WaitTimeout(&m, 200);
            m.Unlock();
        });
        for (;;) {
            m.Lock();
            if (waiting)
                break;
            m.Unlock();
            std::this_thread::yield();
        }
        // The waiter queued itself before it released m, so it is inside the wait now.
        EXPECT_EQ(cond.Signal(), 0);
        EXPECT_EQ(cond.Signal(), 0);  // nobody inside any more: lost
        m.Unlock();
        waiter.join();
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
    });
}

// Notify returns while the waiter still needs the mutex the notifier holds: it cannot wait for
// the waiter to leave. The waiter is out of the condition at once (a second notify is lost).
TEST(WinCondition, NotifyWakesOneWaiterWithoutWaitingForIt) {
    win_condition_ct cond;
    wcs_mutex_ct m;
    run_with_deadline("notify under the mutex", 60s, [&] {
        bool waiting = false;  // guarded by m
        std::atomic<int> left{0};
        int first = -2, second = -2;
        std::thread waiter([&] {
            m.Lock();
            waiting = true;
            first = cond.Wait(&m);
            ++left;
            second = cond.WaitTimeout(&m, 200);
            m.Unlock();
        });
        for (;;) {
            m.Lock();
            if (waiting) break;
            m.Unlock();
            std::this_thread::yield();
        }
        cond.Notify();
        cond.Notify();       // lost: the waiter was taken off the condition by the first
        EXPECT_EQ(left, 0);  // still waiting for m, which this thread holds
        m.Unlock();
        waiter.join();
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
    });
}

TEST(WinCondition, BroadcastWakesThreeWaitersAndReturnsAfterAllLeft) {
    win_condition_ct cond;
    wcs_mutex_ct m;
    run_with_deadline("broadcast", 60s, [&] {
        int inside = 0;  // guarded by m
        std::atomic<int> woken{0};
        std::vector<int> results(3, -2);
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&, i] {
                m.Lock();
                ++inside;
                results[i] = cond.Wait(&m);
                ++woken;
                m.Unlock();
            });
        for (;;) {
            m.Lock();
            if (inside == 3)
                break;
            m.Unlock();
            std::this_thread::yield();
        }
        EXPECT_EQ(cond.Broadcast(), 0);
        // All three have left the wait and now queue for m, which this thread still holds.
        EXPECT_EQ(woken, 0);
        EXPECT_EQ(cond.Signal(), 0);  // lost: nobody waits any more
        m.Unlock();
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(results, std::vector<int>(3, 0));
        m.Lock();
        EXPECT_EQ(cond.WaitTimeout(&m, 20), 1);  // the extra signal was not remembered
        m.Unlock();
    });
}

// A short timed wait and a signal in a tight race, many times: every round ends, a signal wakes at
// most one waiter, and each waiter reports either the wake-up or the time-out.
TEST(WinCondition, TimedWaitsRacingASignalNeverHang) {
    win_condition_ct cond;
    run_with_deadline("timed waits racing a signal", 120s, [&] {
        int woken_rounds = 0;
        for (int round = 0; round < 400; ++round) {
            std::atomic<int> ready{0};
            int results[2] = {-2, -2};
            auto wait = [&](int i) {
                ++ready;
                results[i] = cond.WaitTimeout(nullptr, 1 + round % 3);
            };
            std::thread a(wait, 0), b(wait, 1);
            while (ready < 2)
                std::this_thread::yield();
            if (round % 2)
                std::this_thread::sleep_for(std::chrono::microseconds(500 + 25 * (round % 80)));
            EXPECT_EQ(cond.Signal(), 0);
            a.join();
            b.join();
            for (int r : results)
                EXPECT_TRUE(r == 0 || r == 1) << "round " << round << ": " << r;
            EXPECT_LE((results[0] == 0) + (results[1] == 0), 1) << "round " << round;
            woken_rounds += results[0] == 0 || results[1] == 0;
        }
        EXPECT_GT(woken_rounds, 0);  // the race was really run, not only time-outs
    });
}

// Waiters that use the condition the usual way (a flag under the mutex, timed waits in a loop)
// always see the flag, whatever the timing of the signal.
TEST(WinCondition, TimedWaitsOnAFlagSeeEverySignalledChange) {
    win_condition_ct cond;
    wcs_mutex_ct m;
    run_with_deadline("flag hand-off", 120s, [&] {
        for (int round = 0; round < 200; ++round) {
            bool flag = false;  // guarded by m
            std::vector<std::thread> waiters;
            for (int i = 0; i < 2; ++i)
                waiters.emplace_back([&] {
                    m.Lock();
                    while (!flag)
                        cond.WaitTimeout(&m, 1);
                    m.Unlock();
                });
            std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 40)));
            m.Lock();
            flag = true;
            m.Unlock();
            cond.Broadcast();
            for (auto& t : waiters)
                t.join();
        }
    });
}

TEST(FfmpegLockManager, CreatesLocksAndReleasesThem) {
    void* slot = nullptr;
    ASSERT_EQ(ffmpeg_lock_manager(&slot, QX_LOCK_CREATE), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ffmpeg_lock_manager(&slot, QX_LOCK_OBTAIN), 0);
    EXPECT_EQ(try_lock_from_other_thread(*static_cast<wcs_mutex_ct*>(slot)), 1);
    EXPECT_EQ(ffmpeg_lock_manager(&slot, QX_LOCK_RELEASE), 0);
    EXPECT_EQ(try_lock_from_other_thread(*static_cast<wcs_mutex_ct*>(slot)), 0);
    EXPECT_EQ(ffmpeg_lock_manager(&slot, 7), 1);
    EXPECT_EQ(ffmpeg_lock_manager(&slot, QX_LOCK_DESTROY), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(ffmpeg_lock_manager(&slot, QX_LOCK_DESTROY), 0);  // nothing left to delete
}

}  // namespace
