/*
 * Runs HandOff between two threads to check that a queue far smaller than the load keeps the
 * order, and that close() ends waiting on both sides while items already queued can still be
 * taken.
 */
#include "redact/hand_off.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qx_redact {
namespace {

TEST(RedactHandOff, ItemsArriveInOrderThroughASmallQueue) {
    HandOff<int> queue(2);
    std::vector<int> received;
    std::thread consumer([&] {
        int v = 0;
        while (queue.pop(&v)) received.push_back(v);
    });
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.push(i));
    queue.close();  // what is queued is still delivered
    consumer.join();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], i);
}

TEST(RedactHandOff, ClosingWakesBlockedStagesAndRefusesMore) {
    HandOff<int> full(1);
    ASSERT_TRUE(full.push(1));
    bool pushed = true;
    std::thread producer([&] { pushed = full.push(2); });  // blocks: no room
    HandOff<int> empty(1);
    bool popped = true;
    std::thread consumer([&] {
        int v = 0;
        popped = empty.pop(&v);  // blocks: nothing there
    });
    // The results are the same if close() comes before a thread has begun to wait: its call is
    // then refused at once. Both flags start as true, so false can only come from push() or pop().
    full.close();
    empty.close();
    producer.join();
    consumer.join();
    EXPECT_FALSE(pushed);
    EXPECT_FALSE(popped);
    EXPECT_FALSE(empty.push(3));
    int v = 0;
    EXPECT_TRUE(full.pop(&v));  // the item queued before closing
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(full.pop(&v));
}

}  // namespace
}  // namespace qx_redact
