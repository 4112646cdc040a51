/*
 * Exercises a packet queue that a reader and a writer share, first from one thread and then from
 * two. A new queue is aborted; start() lifts that and queues a flush marker with serial 1. Each
 * further put_flush() raises the serial by one, and packets carry the serial in force when they
 * were put. The fixture starts its queue before each test, so a test that needs an empty queue
 * first takes that marker off. get() gives 1 for an entry, waits on an empty queue, and gives -1
 * once aborted.
 */
#include "deadline.h"
#include "packet_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using qx_test::run_with_deadline;

namespace {

struct packet_release {
    // av_packet_free wants the address of a pointer so that it can null it; the address of the
    // local copy is enough, as the unique_ptr is done with its own.
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using packet_ptr = std::unique_ptr<AVPacket, packet_release>;

packet_ptr make_packet(int payload, int64_t duration, int stream = 0) {
    packet_ptr p(av_packet_alloc());
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(av_new_packet(p.get(), payload), 0);
    p->duration = duration;
    p->stream_index = stream;
    return p;
}

class PacketQueue : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(q.init(), 0);
        q.start();
    }

    // Takes the next entry: its serial, whether it is the flush marker, and the packet.
    struct entry {
        int serial = -1;
        bool flush = false;
        // get() fills a packet that the caller provides, so each entry brings a blank one and
        // releases the payload when it goes out of scope.
        packet_ptr pkt{av_packet_alloc()};
    };
    // Waits if the queue is empty, so call it just when an entry is queued or another thread is
    // going to add one.
    entry take() {
        entry e;
        EXPECT_EQ(q.get(e.pkt.get(), &e.serial, &e.flush), 1);
        return e;
    }

    packet_queue_ct q;
};

TEST_F(PacketQueue, StartsAbortedUntilStarted) {
    // A second queue is needed because SetUp has already started q.
    packet_queue_ct fresh;
    ASSERT_EQ(fresh.init(), 0);
    EXPECT_TRUE(fresh.aborted());
    auto p = make_packet(10, 1);
    EXPECT_EQ(fresh.put(p.get()), -1);
    EXPECT_EQ(fresh.nb_packets(), 0);
    fresh.start();
    EXPECT_FALSE(fresh.aborted());
    EXPECT_EQ(fresh.serial(), 1);
    EXPECT_EQ(fresh.nb_packets(), 1);  // the flush marker
}

TEST_F(PacketQueue, SerialsFollowTheFlushMarker) {
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(q.put_flush(), 0);
    // One marker from start() and three from the loop make serial 4.
    ASSERT_EQ(q.serial(), 4);
    auto a = make_packet(100, 3);
    ASSERT_EQ(q.put(a.get()), 0);
    ASSERT_EQ(q.put_flush(), 0);
    auto b = make_packet(50, 2);
    ASSERT_EQ(q.put(b.get()), 0);
    EXPECT_EQ(q.serial(), 5);

    for (int s = 1; s <= 4; ++s) {
        entry e = take();
        EXPECT_TRUE(e.flush);
        EXPECT_EQ(e.serial, s);
        EXPECT_EQ(e.pkt->data, nullptr);
    }
    entry first = take();
    EXPECT_FALSE(first.flush);
    // The queue itself is already at serial 5 here. An entry keeps the serial it was put under, so
    // a reader can tell packets from before a flush by comparing the two.
    EXPECT_EQ(first.serial, 4);
    EXPECT_EQ(first.pkt->size, 100);
    entry marker = take();
    EXPECT_TRUE(marker.flush);
    EXPECT_EQ(marker.serial, 5);
    entry second = take();
    EXPECT_EQ(second.serial, 5);
    EXPECT_EQ(second.pkt->size, 50);
}

TEST_F(PacketQueue, CountsPayloadPlusNodeBytesAndDuration) {
    // The marker counts as an entry, so leaving it in would make nb_packets() 3 below.
    take();  // the start marker
    auto a = make_packet(1000, 40);
    auto b = make_packet(24, 2);
    ASSERT_EQ(q.put(a.get()), 0);
    ASSERT_EQ(q.put(b.get()), 0);
    EXPECT_EQ(q.nb_packets(), 2);
    EXPECT_EQ(q.size(), 1000 + 24 + 2 * kPacketNodeBytes);
    EXPECT_EQ(q.duration(), 42);
    take();
    EXPECT_EQ(q.size(), 24 + kPacketNodeBytes);
    EXPECT_EQ(q.duration(), 2);
    ASSERT_EQ(q.put_nullpacket(3), 0);
    // A null packet has no payload but still costs one node, which bounds the queue's reported
    // size even for empty entries.
    EXPECT_EQ(q.size(), 24 + 2 * kPacketNodeBytes);
}

// Packets move through the queue by reference: the payload that comes out is the one put in.
TEST_F(PacketQueue, MovesPacketsWithoutCopyingTheirPayload) {
    take();
    auto p = make_packet(4096, 1);
    p->data[0] = 0x5a;
    // Noted before put(), which leaves the caller's packet blank.
    const uint8_t* payload = p->data;
    ASSERT_EQ(q.put(p.get()), 0);
    EXPECT_EQ(p->data, nullptr);  // the caller's packet is left blank
    EXPECT_EQ(p->buf, nullptr);
    entry e = take();
    EXPECT_EQ(e.pkt->data, payload);
    EXPECT_EQ(e.pkt->data[0], 0x5a);
}

TEST_F(PacketQueue, NullPacketMarksTheEndOfAStream) {
    take();
    ASSERT_EQ(q.put_nullpacket(2), 0);
    entry e = take();
    // Markers and null packets both arrive without data, so a reader must go by the flush flag to
    // tell a new serial from the end of a stream.
    EXPECT_FALSE(e.flush);
    EXPECT_EQ(e.pkt->data, nullptr);
    EXPECT_EQ(e.pkt->size, 0);
    EXPECT_EQ(e.pkt->stream_index, 2);
}

TEST_F(PacketQueue, PutAfterAbortFailsAndLeavesTheCountersAlone) {
    auto a = make_packet(10, 1);
    ASSERT_EQ(q.put(a.get()), 0);
    const int size = q.size();
    q.abort();
    auto b = make_packet(10, 1);
    EXPECT_EQ(q.put(b.get()), -1);
    EXPECT_EQ(b->buf, nullptr);  // unreferenced
    EXPECT_EQ(q.put_flush(), -1);
    // The start marker and the first packet; abort() leaves queued entries in place.
    EXPECT_EQ(q.nb_packets(), 2);
    EXPECT_EQ(q.size(), size);
    // A refused put_flush() must not raise the serial, or later entries would skip a number.
    EXPECT_EQ(q.serial(), 1);
    packet_ptr out(av_packet_alloc());
    EXPECT_EQ(q.get(out.get(), nullptr), -1);  // aborted: no packet even though some are queued
}

TEST_F(PacketQueue, FlushKeepsTheSerialAndTheAbortFlag) {
    ASSERT_EQ(q.put_flush(), 0);
    for (int i = 0; i < 5; ++i) {
        auto p = make_packet(64, 1);
        ASSERT_EQ(q.put(p.get()), 0);
    }
    // flush() just empties the queue. Unlike put_flush() it begins no new serial, so the count
    // stays at 2 and the next marker gets 3.
    q.flush();
    EXPECT_EQ(q.nb_packets(), 0);
    EXPECT_EQ(q.size(), 0);
    EXPECT_EQ(q.duration(), 0);
    EXPECT_EQ(q.serial(), 2);
    EXPECT_FALSE(q.aborted());
    ASSERT_EQ(q.put_flush(), 0);
    entry e = take();
    EXPECT_TRUE(e.flush);
    EXPECT_EQ(e.serial, 3);
    q.abort();
    // Emptying an aborted queue does not set it going again.
    q.flush();
    EXPECT_TRUE(q.aborted());
}

TEST_F(PacketQueue, GetterBlockedOnAnEmptyQueueIsWokenByAbort) {
    // With the marker still queued, get() would return at once and never wait.
    take();
    // If abort() failed to wake the getter, join() would wait forever; the deadline bounds that.
    run_with_deadline("getter woken by abort", 60s, [&] {
        // Starts at 2, a value get() does not return in these tests, so an unchanged 2 shows that
        // the call has not come back.
        std::atomic<int> result{2};
        std::thread getter([&] {
            packet_ptr out(av_packet_alloc());
            result = q.get(out.get(), nullptr);
        });
        // Gives the getter time to reach its wait. A slower start does no harm, since get() on an
        // aborted queue also gives -1.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(result, 2);  // still blocked
        q.abort();
        getter.join();
        EXPECT_EQ(result, -1);
    });
}

// A reader and a writer at full speed: every packet arrives once, in order, with its serial.
TEST_F(PacketQueue, HandsOverPacketsBetweenThreadsInOrder) {
    take();
    constexpr int kPackets = 2000;
    run_with_deadline("packet hand-over", 120s, [&] {
        std::thread writer([&] {
            for (int i = 0; i < kPackets; ++i) {
                // Markers go in before packets 0, 500, 1000 and 1500, so the serial runs from 2 to
                // 5.
                if (i % 500 == 0)
                    q.put_flush();
                // The duration serves as a sequence number, which lets the reader detect a lost,
                // repeated or reordered packet.
                auto p = make_packet(8, i);
                ASSERT_EQ(q.put(p.get()), 0);
            }
        });
        // Starts at 1 because the marker with that serial has been taken above; the writer's first
        // marker must bring 2.
        int expected = 0, serial_now = 1;
        while (expected < kPackets) {
            entry e = take();
            if (e.flush) {
                EXPECT_EQ(e.serial, ++serial_now);
                continue;
            }
            EXPECT_EQ(e.pkt->duration, expected++);
            EXPECT_EQ(e.serial, serial_now);
        }
        // The writer's last action is to put packet 1999, so once the reader has that one the
        // queue is empty and the join cannot block on it.
        writer.join();
    });
}

}  // namespace
