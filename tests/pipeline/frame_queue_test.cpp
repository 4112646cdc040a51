#include "deadline.h"
#include "ff_bitmap.h"
#include "frame_queue.h"

#include <gtest/gtest.h>

#include <qx/support/debug_channel.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using qx_test::run_with_deadline;

namespace {

// A picture queue fed by a started packet queue (serial 1); deliveries are recorded.
class FrameQueue : public testing::Test {
protected:
    void start(int capacity) {
        ASSERT_EQ(pktq.init(), 0);
        pktq.start();
        ASSERT_EQ(fq.init(&pktq, capacity, 0), 0);
        fq.set_delivery([this](frame_slot_st& slot) {
            std::lock_guard hold(delivered_lock);
            delivered.push_back(slot.fno);
            return 0;
        });
    }

    void push(int fno, int serial = 1) {
        frame_slot_st* slot = fq.frame_queue_peek_writable();
        ASSERT_NE(slot, nullptr);
        slot->fno = fno;
        slot->serial = serial;
        fq.push();
    }

    void push_range(int first, int last, int serial = 1) {
        for (int fno = first; fno <= last; ++fno)
            push(fno, serial);
    }

    void consume(int count) {
        for (int i = 0; i < count; ++i)
            fq.next();
    }

    // Frame numbers from the read position on, over the queued slots.
    std::vector<int> queued() {
        std::vector<int> out;
        const int capacity = fq.capacity(), first = fq.rindex(), size = fq.size();
        for (int i = 0; i < size; ++i)
            out.push_back(fq.slot_at((first + i) % capacity)->fno);
        return out;
    }

    std::vector<int> deliveries() {
        std::lock_guard hold(delivered_lock);
        return delivered;
    }

    packet_queue_ct pktq;
    frame_queue_ct fq;
    std::mutex delivered_lock;
    std::vector<int> delivered;
};

// Collects the debug channel's lines while it lives.
class debug_lines {
public:
    debug_lines() {
        QXL_SetDebugOutputCallback(
            [](void* self, const char* text) {
                auto* me = static_cast<debug_lines*>(self);
                std::lock_guard hold(me->m_lock);
                me->m_lines.push_back(text);
            },
            this);
    }
    ~debug_lines() { QXL_SetDebugOutputCallback(nullptr, nullptr); }
    std::vector<std::string> lines() {
        std::lock_guard hold(m_lock);
        return m_lines;
    }
    void wait_for(size_t count) {
        while (lines().size() < count)
            std::this_thread::sleep_for(1ms);
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

TEST_F(FrameQueue, InitClampsTheCapacityAndAllocatesFrames) {
    start(40);
    EXPECT_EQ(fq.capacity(), frame_queue_ct::kMaxSlots);
    for (int i = 0; i < fq.capacity(); ++i)
        EXPECT_NE(fq.slot_at(i)->frame, nullptr);
    EXPECT_EQ(fq.slot_at(fq.capacity()), nullptr);
}

TEST_F(FrameQueue, FullQueueBlocksTheWriterUntilNextWithOneLinePerWait) {
    start(3);
    push_range(0, 2);
    debug_lines debug;
    run_with_deadline("writer released by next", 60s, [&] {
        std::atomic<frame_slot_st*> got{nullptr};
        std::atomic<bool> returned{false};
        std::thread writer([&] {
            got = fq.frame_queue_peek_writable();
            returned = true;
        });
        debug.wait_for(1);
        fq.signal();  // wakes the writer, which finds the queue still full and waits again
        debug.wait_for(2);
        EXPECT_FALSE(returned);
        fq.next();
        writer.join();
        EXPECT_EQ(got.load(), fq.slot_at(0));
        const std::string line = "frame_queue_peek_writable(wi=0, sz=3) fq->cond->Wait()\r\n";
        EXPECT_EQ(debug.lines(), std::vector<std::string>({line, line}));
    });
}

TEST_F(FrameQueue, AbortOfTheFeedingQueueReleasesTheWriterWithNull) {
    start(3);
    push_range(0, 2);
    run_with_deadline("writer released by abort", 60s, [&] {
        std::atomic<int> result{0};
        std::thread writer([&] { result = fq.frame_queue_peek_writable() ? 1 : -1; });
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(result, 0);
        pktq.abort();
        fq.signal();
        writer.join();
        EXPECT_EQ(result, -1);
    });
    EXPECT_EQ(fq.frame_queue_peek_writable(), nullptr);  // and at once from then on
}

// A decoded frame of 16 x 16 gray pixels with its own buffer.
av_frame_ptr decoded_frame() {
    av_frame_ptr f(av_frame_alloc());
    f->format = AV_PIX_FMT_GRAY8;
    f->width = f->height = 16;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

TEST_F(FrameQueue, NextDropsTheFrameUnlessAnUnconvertedPictureNeedsIt) {
    start(3);
    frame_slot_st* plain = fq.frame_queue_peek_writable();
    av_frame_ptr a = decoded_frame();
    const AVBufferRef* buffer = a->buf[0];
    plain->take_frame(a.get());
    EXPECT_EQ(a->buf[0], nullptr);
    EXPECT_EQ(plain->frame->buf[0], buffer);  // moved by reference
    plain->fno = 0;
    fq.push();

    frame_slot_st* unconverted = fq.frame_queue_peek_writable();
    av_frame_ptr b = decoded_frame();
    unconverted->take_frame(b.get());
    unconverted->picture.reset(new ff_bitmap_ct);
    unconverted->fno = 1;
    fq.push();

    fq.next();
    EXPECT_EQ(plain->frame->buf[0], nullptr);  // no picture to keep it for
    fq.next();
    EXPECT_NE(unconverted->frame->buf[0], nullptr);  // still to be converted, should it be rolled back to
    EXPECT_EQ(fq.nb_remaining(), 0);
    EXPECT_EQ(fq.rindex(), 2);
}

TEST_F(FrameQueue, KeepLastShowsTheFirstSlotBeforeConsumingIt) {
    ASSERT_EQ(pktq.init(), 0);
    pktq.start();
    ASSERT_EQ(fq.init(&pktq, 9, 1), 0);
    push_range(0, 1);
    fq.next();
    EXPECT_TRUE(fq.shown());
    EXPECT_EQ(fq.nb_remaining(), 1);
    EXPECT_EQ(fq.peek()->fno, 1);
    EXPECT_EQ(fq.peek_last()->fno, 0);
    EXPECT_EQ(fq.last_pos(), fq.peek_last()->pos);
    fq.next();
    EXPECT_EQ(fq.peek_last()->fno, 1);
    EXPECT_EQ(fq.nb_remaining(), 0);
}

TEST_F(FrameQueue, RollBackOverTwoHeldSlots) {
    start(6);
    push_range(0, 4);
    consume(3);  // frames 3 and 4 queued; 0, 1, 2 held behind the read position
    frame_slot_st* found = fq.qx_frame_queue_seek(1, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fno, 1);
    EXPECT_EQ(deliveries(), std::vector<int>({1}));
    EXPECT_EQ(queued(), std::vector<int>({1, 2, 3, 4}));  // both walked slots queued again
    EXPECT_EQ(fq.peek()->fno, 1);
}

TEST_F(FrameQueue, RollBackStopsAtASlotOfAnotherSerial) {
    start(6);
    push_range(0, 1, 1);
    push_range(2, 4, 2);  // a seek happened before frame 2
    consume(4);
    EXPECT_EQ(fq.qx_frame_queue_seek(1, 2), nullptr);
    EXPECT_TRUE(deliveries().empty());
    EXPECT_EQ(queued(), std::vector<int>({4}));
    ASSERT_NE(fq.qx_frame_queue_seek(2, 2), nullptr);  // within the serial it still works
    EXPECT_EQ(queued(), std::vector<int>({2, 3, 4}));
}

TEST_F(FrameQueue, RollBackNeverReachesTheWriteSlot) {
    start(4);
    push_range(0, 3);
    consume(3);
    push(4);  // slot 0: the write position is slot 1, which still holds frame 1
    EXPECT_EQ(fq.qx_frame_queue_seek(1, 1), nullptr);
    EXPECT_EQ(queued(), std::vector<int>({3, 4}));
    ASSERT_NE(fq.qx_frame_queue_seek(2, 1), nullptr);
    EXPECT_EQ(queued(), std::vector<int>({2, 3, 4}));
}

TEST_F(FrameQueue, ForwardSkipDeliversAQueuedFrameAndLeavesItQueued) {
    start(6);
    push_range(0, 3);
    frame_slot_st* found = fq.qx_frame_queue_seek(2, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fno, 2);
    EXPECT_EQ(deliveries(), std::vector<int>({2}));
    EXPECT_EQ(queued(), std::vector<int>({2, 3}));
}

TEST_F(FrameQueue, ForwardSkipToAFrameNotQueuedEmptiesTheQueue) {
    start(6);
    push_range(0, 3);
    EXPECT_EQ(fq.qx_frame_queue_seek(10, 1), nullptr);
    EXPECT_EQ(fq.size(), 0);
    EXPECT_TRUE(deliveries().empty());
}

TEST_F(FrameQueue, ForwardSkipStopsAtAnotherSerial) {
    start(6);
    push_range(0, 1, 1);
    push_range(2, 3, 2);
    EXPECT_EQ(fq.qx_frame_queue_seek(3, 1), nullptr);
    EXPECT_EQ(queued(), std::vector<int>({2, 3}));
}

// Frames the decoder queued before a seek stay ahead of the seek's own: a reader showing the new
// serial skips them, and reading on in sequence finds its frames behind them.
TEST_F(FrameQueue, ForwardSkipDropsFramesOfAnOlderSerialBeforeTheShownOne) {
    start(8);
    push_range(5, 7, 1);
    push_range(3, 5, 2);
    frame_slot_st* found = fq.qx_frame_queue_seek(4, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->serial, 2);
    EXPECT_EQ(deliveries(), std::vector<int>({4}));
    EXPECT_EQ(queued(), std::vector<int>({4, 5}));
}

TEST_F(FrameQueue, EmptyQueueDeliversTheFrameConsumedLastAgain) {
    start(3);
    push(0);
    consume(1);
    ASSERT_NE(fq.qx_frame_queue_seek(0, 1), nullptr);
    EXPECT_EQ(deliveries(), std::vector<int>({0}));
    EXPECT_EQ(fq.size(), 0);
    EXPECT_EQ(fq.qx_frame_queue_seek(1, 1), nullptr);
}

TEST_F(FrameQueue, CapacityRaisedWhileFullAndWrappedKeepsTheOrder) {
    start(3);
    push_range(0, 2);
    consume(2);
    push_range(3, 4);  // slots 0 and 1 again: queued 2, 3, 4 wrap around the ring
    ASSERT_EQ(queued(), std::vector<int>({2, 3, 4}));
    EXPECT_EQ(fq.raise_capacity_for_pictures(640, 480), 16);
    EXPECT_EQ(queued(), std::vector<int>({2, 3, 4}));
    frame_slot_st* fresh = fq.frame_queue_peek_writable();
    EXPECT_EQ(fresh->fno, -1);  // a new slot, not one in use
    fresh->fno = 5;
    fresh->serial = 1;
    fq.push();
    for (int fno = 2; fno <= 5; ++fno) {
        EXPECT_EQ(fq.peek()->fno, fno);
        fq.next();
    }
}

TEST_F(FrameQueue, CapacityRaisedWhileWrappedKeepsTheRollBackHistory) {
    start(4);
    push_range(0, 3);
    consume(3);
    push(4);  // queued 3, 4; frame 2 held for roll back; the write slot still holds frame 1
    EXPECT_EQ(fq.raise_capacity_for_pictures(640, 480), 16);
    EXPECT_EQ(queued(), std::vector<int>({3, 4}));
    frame_slot_st* write_slot = fq.frame_queue_peek_writable();
    EXPECT_EQ(write_slot->fno, 1);  // the free slot it had, not a queued one
    ASSERT_NE(fq.qx_frame_queue_seek(2, 1), nullptr);
    EXPECT_EQ(queued(), std::vector<int>({2, 3, 4}));
    EXPECT_EQ(fq.qx_frame_queue_seek(1, 1), nullptr);  // the new, empty slots stop the walk
}

TEST_F(FrameQueue, CapacityFollowsTheBudgetButNeverDrops) {
    start(3);
    // 8000 x 8000 pictures take 192 MB each: five fit into the budget.
    EXPECT_EQ(fq.raise_capacity_for_pictures(8000, 8000), 5);
    EXPECT_EQ(fq.raise_capacity_for_pictures(40000, 40000), 5);  // none would fit
    EXPECT_EQ(fq.raise_capacity_for_pictures(16, 16), 16);
    EXPECT_EQ(fq.raise_capacity_for_pictures(0, 16), 16);
}

// The frame a seeking thread asked for; its delivery runs on that thread.
thread_local int seek_target = -1;

// The video thread's part (drop the oldest of a full queue, fill, push) against two seeking
// threads (the caller's and the video thread's own seeks): every delivered frame is the one asked
// for, even when a slow delivery overlaps another of the same slot, and the queue stays in order.
TEST_F(FrameQueue, WriterAndSeeksRaceWithoutLosingOrder) {
    start(3);
    constexpr int kFrames = 3000;
    std::atomic<bool> wrong{false};
    std::atomic<int> pushed{-1};
    fq.set_delivery([&](frame_slot_st& slot) {
        wrong = wrong || slot.fno != seek_target;
        if (seek_target % 16 == 0) {  // a slow copy: the writer must leave the slot alone meanwhile
            std::this_thread::sleep_for(200us);
            wrong = wrong || slot.fno != seek_target;
        }
        return 0;
    });
    run_with_deadline("writer against seeks", 120s, [&] {
        std::thread writer([&] {
            for (int fno = 0; fno < kFrames; ++fno) {
                if (fno == 100)
                    fq.raise_capacity_for_pictures(320, 240);
                if (fq.nb_remaining() >= fq.capacity())
                    fq.next();
                frame_slot_st* slot = fq.frame_queue_peek_writable();
                ASSERT_NE(slot, nullptr);
                slot->fno = fno;
                slot->serial = 1;
                fq.push();
                pushed = fno;
            }
        });
        std::atomic<int> found_count{0};
        auto seeker = [&](unsigned seed) {
            std::mt19937 random(seed);
            // Seeks for as long as the writer runs, and a few after it ended.
            for (int after = 0; after < 100; after += pushed == kFrames - 1) {
                seek_target = std::max(0, pushed - int(random() % 8));
                found_count += fq.qx_frame_queue_seek(seek_target, 1) != nullptr;
            }
        };
        std::printf("seeds 12345, 54321\n");
        std::thread second(seeker, 54321u);
        seeker(12345u);
        second.join();
        writer.join();
        EXPECT_FALSE(wrong);
        EXPECT_GT(found_count, 0);
        std::vector<int> order = queued();
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_EQ(order[i], order[i - 1] + 1);
    });
}

}  // namespace
