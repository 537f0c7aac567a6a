/*
 * Drives the message queue through its C-style functions and checks order, capacity, return codes
 * and wake-ups. A put copies a source, a value and a data pointer into a slot; the consumer peeks
 * at the oldest entry, reads it and then pops it, and the pop hands a result to a blocked poster
 * or on to a chained queue. Around that path the tests check the event that puts and wakes set,
 * and how stopping or freeing releases threads that still wait. Tests that start threads use
 * bounded waits, so that an answer that never comes shows as a failure.
 */
#include "core/MessageQueue.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace nerivade {
namespace {

using namespace std::chrono_literals;

// Makes a recognisable pointer out of a number. The tests only compare these pointers and never
// follow them, so no memory has to stand behind them.
void* Block(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}


// Lets a unique_ptr release the queue through MessageQueueFree instead of delete, also when an
// ASSERT leaves the test early.
struct QueueDeleter {
    void operator()(MessageQueue* q) const { MessageQueueFree(q); }
};
using QueuePtr = std::unique_ptr<MessageQueue, QueueDeleter>;

// The parameter goes straight into the first argument of MessageQueueCreate, so each TEST_P body
// runs once with 0 and once with 1.
class MessageQueueLockTest : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(WithAndWithoutLock, MessageQueueLockTest, ::testing::Values(0, 1));

TEST_P(MessageQueueLockTest, FullQueueRefusesAndFreedSlotIsReusedFirst)
{
    QueuePtr q(MessageQueueCreate(GetParam(), 4));
    ASSERT_TRUE(q);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(MessageQueuePut(q.get(), i, 10 * i, Block(100 + i)), 1);
    }
    // A refused put returns -2 and leaves the four queued entries and their count as they were.
    EXPECT_EQ(MessageQueuePut(q.get(), 4, 40, Block(104)), -2);
    EXPECT_EQ(MessageQueueCount(q.get()), 4u);

    MessageQueueEntry* first = MessageQueuePeek(q.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->source, 0);
    // One pop makes room for exactly one put: source 4 gets in, source 5 is refused again.
    MessageQueuePop(q.get(), 0);
    EXPECT_EQ(MessageQueuePut(q.get(), 4, 40, Block(104)), 1);
    EXPECT_EQ(MessageQueuePut(q.get(), 5, 50, Block(105)), -2);

    for (int i = 1; i <= 4; ++i) {
        MessageQueueEntry* e = MessageQueuePeek(q.get());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->source, i);
        EXPECT_EQ(e->value, 10 * i);
        EXPECT_EQ(e->data, Block(100 + i));
        // Compares slot addresses, not contents: four slots were used in turn, so the fifth put
        // wraps round to the address that the first peek returned.
        if (i == 4) {
            EXPECT_EQ(e, first) << "the fifth put lands in the slot freed first";
        }
        MessageQueuePop(q.get(), 0);
    }
    EXPECT_EQ(MessageQueuePeek(q.get()), nullptr);
}

TEST_P(MessageQueueLockTest, CountsGrowPastTheCapacityInOrder)
{
    QueuePtr q(MessageQueueCreate(GetParam(), 4));
    int next = 0;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(MessageQueuePut(q.get(), i, 0, nullptr), 1);
        // Drains after i = 2, 5 and 8, three entries at a time from four slots, so each batch
        // starts at a different slot and crosses the end of the ring. Entry 9 is left for the loop
        // below.
        if (i % 3 == 2) {  // let the ring fill unevenly before draining
            while (MessageQueueEntry* e = MessageQueuePeek(q.get())) {
                EXPECT_EQ(e->source, next++);
                MessageQueuePop(q.get(), 0);
            }
        }
    }
    while (MessageQueueEntry* e = MessageQueuePeek(q.get())) {
        EXPECT_EQ(e->source, next++);
        MessageQueuePop(q.get(), 0);
    }
    // Each popped entry advanced next by one, so 10 shows that none was lost or seen twice.
    EXPECT_EQ(next, 10);
    EXPECT_EQ(MessageQueueCount(q.get()), 0u);
    EXPECT_EQ(MessageQueuePeek(q.get()), nullptr);
    MessageQueuePop(q.get(), 0);  // empty: nothing happens
    EXPECT_EQ(MessageQueueCount(q.get()), 0u);
}

TEST(MessageQueue, NullQueueOperationsAreHarmless)
{
    int32_t x = 0;
    EXPECT_EQ(MessageQueuePut(nullptr, 1, 2, &x), -1);
    EXPECT_EQ(MessageQueuePostAndWait(nullptr, 1, 2, &x), -1);
    EXPECT_EQ(MessageQueuePutChained(nullptr, 1, 2, &x, nullptr, 3), -1);
    EXPECT_EQ(MessageQueuePeek(nullptr), nullptr);
    EXPECT_EQ(MessageQueueCount(nullptr), 0u);
    // A null queue gives -1 with or without a time-out, which keeps it apart from 0 for an empty
    // queue.
    EXPECT_EQ(MessageQueueWait(nullptr, 0), -1);
    EXPECT_EQ(MessageQueueWait(nullptr, 10), -1);
    MessageQueuePop(nullptr, 5);
    MessageQueueStop(nullptr);
    MessageQueueFree(nullptr);
}

TEST(MessageQueue, PostAndWaitReturnsTheConsumersResultForItsEntry)
{
    QueuePtr q(MessageQueueCreate(1, 8));
    std::atomic<bool> stop{false};
    // The wait is cut to 20 ms so that the loop looks at stop regularly. The inner loop empties
    // the queue because one wake-up can stand for several puts.
    std::thread consumer([&] {
        while (!stop) {
            if (MessageQueueWait(q.get(), 20) == 1) {
                while (MessageQueueEntry* e = MessageQueuePeek(q.get())) {
                    // Builds the result from the entry itself, so a result handed to the wrong
                    // poster shows: source 3 with value 7 must give 307.
                    MessageQueuePop(q.get(), e->source * 100 + e->value);
                }
            }
        }
    });
    std::vector<std::future<int>> posts;
    for (int i = 1; i <= 4; ++i) {
        posts.push_back(std::async(std::launch::async, [&q, i] {
            return MessageQueuePostAndWait(q.get(), i, 7, Block(i));
        }));
    }
    for (int i = 1; i <= 4; ++i) {
        // Checked before get(), which would otherwise block without limit if the result never
        // came.
        ASSERT_EQ(posts[i - 1].wait_for(platform::testing::kEventBound), std::future_status::ready);
        EXPECT_EQ(posts[i - 1].get(), i * 100 + 7);
    }
    // Set only after all four posts have answered, since they need the consumer to pop their
    // entries. The join must come before q and stop go out of scope, as the thread uses both by
    // reference.
    stop = true;
    consumer.join();
}

TEST(MessageQueue, PoppedChainedEntryIsForwardedWithTheResultAsSource)
{
    QueuePtr q(MessageQueueCreate(1, 4));
    // Room for a single entry, so the second forward below meets a full queue.
    QueuePtr next(MessageQueueCreate(0, 1));
    int block = 0;
    ASSERT_EQ(MessageQueuePutChained(q.get(), 3, 4, &block, next.get(), 99), 1);
    ASSERT_EQ(MessageQueuePutChained(q.get(), 5, 6, &block, next.get(), 98), 1);

    // The pop's result becomes the source of the forwarded entry, the last argument of the chained
    // put (99) becomes its value, and the data pointer is passed on unchanged.
    MessageQueuePop(q.get(), -17);
    MessageQueueEntry* e = MessageQueuePeek(next.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->source, -17);
    EXPECT_EQ(e->value, 99);
    EXPECT_EQ(e->data, &block);
    EXPECT_EQ(e->chainedQueue, nullptr);

    // The chained queue is full now: the second entry is completed but not forwarded.
    MessageQueuePop(q.get(), 1);
    EXPECT_EQ(MessageQueueCount(q.get()), 0u);
    EXPECT_EQ(MessageQueueCount(next.get()), 1u);
    // Still the first forwarded entry; 98 did not overwrite it.
    EXPECT_EQ(MessageQueuePeek(next.get())->value, 99);
}

TEST(MessageQueue, WaitAnswersAtOnceOrOnThePutOrTheTimeOut)
{
    QueuePtr q(MessageQueueCreate(0, 4));
    EXPECT_EQ(MessageQueueWait(q.get(), 0), 0) << "empty, no time-out";
    EXPECT_EQ(MessageQueueWait(q.get(), 10), 0) << "empty, timed out";

    ASSERT_EQ(MessageQueuePut(q.get(), 1, 0, nullptr), 1);
    EXPECT_EQ(MessageQueueWait(q.get(), 0), 1) << "waiting entries";
    EXPECT_EQ(MessageQueueWait(q.get(), 10), 1);
    MessageQueuePop(q.get(), 0);

    // The auto-reset event still remembers the put: one wake-up to an empty
    // queue, then the wait times out again.
    EXPECT_EQ(MessageQueueWait(q.get(), 0), 0);
    EXPECT_EQ(MessageQueueWait(q.get(), 5000), 1);
    EXPECT_EQ(MessageQueueWait(q.get(), 10), 0);

    // A put from another thread wakes a waiting consumer.
    std::thread producer([&] {
        // Gives the main thread time to start waiting. Should the put come first, the event
        // remembers it and the wait still answers 1.
        std::this_thread::sleep_for(20ms);
        MessageQueuePut(q.get(), 2, 0, nullptr);
    });
    EXPECT_EQ(MessageQueueWait(q.get(), static_cast<int>(platform::testing::kEventBound.count())), 1);
    producer.join();
    EXPECT_EQ(MessageQueueCount(q.get()), 1u);
}

TEST(MessageQueue, WakeEndsAWaitWithoutAnEntry)
{
    MessageQueueWake(nullptr);
    QueuePtr q(MessageQueueCreate(1, 4));

    // Remembered when nobody waits, as a put is: the next wait answers 1.
    MessageQueueWake(q.get());
    EXPECT_EQ(MessageQueueWait(q.get(), 5000), 1);
    EXPECT_EQ(MessageQueueWait(q.get(), 10), 0);
    EXPECT_EQ(MessageQueuePeek(q.get()), nullptr);

    // A waiting consumer is woken; a wait far longer than the test's own
    // time-out shows that the wake, not the clock, ended it.
    std::thread waker([&] {
        std::this_thread::sleep_for(20ms);
        MessageQueueWake(q.get());
    });
    // The time-out is one hour in milliseconds.
    EXPECT_EQ(MessageQueueWait(q.get(), 3'600'000), 1);
    waker.join();
    EXPECT_EQ(MessageQueueCount(q.get()), 0u);
}

// One or several producers against one consumer that waits on the event; the
// consumer checks each producer's sequence arrives complete and in order.
TEST_P(MessageQueueLockTest, ProducersAndConsumerOnSeparateThreadsLoseNothing)
{
    const bool locked = GetParam() != 0;
    // Without the lock there is one producer beside the one consumer; with it, three producers put
    // at the same time.
    const int producers = locked ? 3 : 1;
    constexpr int kPerProducer = 100'000;
    // 64 slots against 100,000 entries per producer, so a producer can find the queue full and has
    // to yield and retry.
    QueuePtr q(MessageQueueCreate(GetParam(), 64));

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&q, p] {
            for (intptr_t i = 0; i < kPerProducer; ++i) {
                // The pointer is derived from the value (5 gives 11), so the consumer can tell
                // whether value and data belong to the same put. It is odd and therefore never
                // null.
                while (MessageQueuePut(q.get(), p, static_cast<int32_t>(i), Block(i * 2 + 1)) != 1) {
                    std::this_thread::yield();
                }
            }
        });
    }
    // Holds the next value due from each producer. Order is checked per source only, since entries
    // of different producers may interleave freely.
    std::vector<int32_t> expected(producers, 0);
    int received = 0;
    int timeouts = 0;
    // Gives up after 100 waits that timed out, about ten seconds of waiting in all, instead of
    // looping for ever when entries are lost.
    while (received < producers * kPerProducer && timeouts < 100) {
        if (MessageQueueWait(q.get(), 100) == 0) {
            ++timeouts;
        }
        while (MessageQueueEntry* e = MessageQueuePeek(q.get())) {
            ASSERT_GE(e->source, 0);
            ASSERT_LT(e->source, producers);
            ASSERT_EQ(e->value, expected[e->source]);
            ASSERT_EQ(e->data, Block(e->value * 2 + 1));
            ++expected[e->source];
            ++received;
            MessageQueuePop(q.get(), 0);
        }
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(received, producers * kPerProducer);
    EXPECT_EQ(MessageQueueCount(q.get()), 0u);
}

TEST(MessageQueue, StopEndsABlockingPutWhoseEntryWasNeverPopped)
{
    QueuePtr q(MessageQueueCreate(1, 4));
    int block = 0;
    auto post = std::async(std::launch::async, [&] { return MessageQueuePostAndWait(q.get(), 1, 2, &block); });
    // A count of 1 shows that the post has queued its entry, so the stop below meets it waiting
    // for the result and not for room.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return MessageQueueCount(q.get()) == 1; }));
    EXPECT_EQ(post.wait_for(20ms), std::future_status::timeout) << "waits for the consumer";

    MessageQueueStop(q.get());
    ASSERT_EQ(post.wait_for(platform::testing::kEventBound), std::future_status::ready);
    // The two failure codes differ in who holds the data: after -1 the entry is still in the
    // queue, after -2 it never got in.
    EXPECT_EQ(post.get(), -1);
    // The entry stays queued with its data; a late pop is still safe.
    EXPECT_EQ(MessageQueueCount(q.get()), 1u);
    EXPECT_EQ(MessageQueuePeek(q.get())->data, &block);
    MessageQueuePop(q.get(), 3);

    // Later blocking puts answer at once and leave the data with the caller.
    EXPECT_EQ(MessageQueuePostAndWait(q.get(), 1, 2, &block), -2);
    EXPECT_EQ(MessageQueueCount(q.get()), 0u);
    EXPECT_EQ(MessageQueuePut(q.get(), 1, 2, &block), 1) << "non-blocking puts are unaffected";
}

TEST(MessageQueue, StopEndsABlockingPutWaitingForRoom)
{
    // The single slot is taken before the post starts, so the post cannot queue its entry and
    // keeps trying.
    QueuePtr q(MessageQueueCreate(0, 1));
    ASSERT_EQ(MessageQueuePut(q.get(), 0, 0, nullptr), 1);
    int block = 0;
    auto post = std::async(std::launch::async, [&] { return MessageQueuePostAndWait(q.get(), 1, 2, &block); });
    EXPECT_EQ(post.wait_for(150ms), std::future_status::timeout) << "retries while full";
    MessageQueueStop(q.get());
    ASSERT_EQ(post.wait_for(platform::testing::kEventBound), std::future_status::ready);
    EXPECT_EQ(post.get(), -2);
    // Only the entry put first is there; the stopped post left nothing behind.
    EXPECT_EQ(MessageQueueCount(q.get()), 1u);
}

TEST(MessageQueue, FreeWakesABlockingPutBeforeReleasingTheQueue)
{
    // A plain pointer, because the test itself frees the queue while the post is still blocked in
    // it.
    MessageQueue* q = MessageQueueCreate(1, 1);
    auto post = std::async(std::launch::async, [q] { return MessageQueuePostAndWait(q, 1, 0, nullptr); });
    ASSERT_TRUE(platform::testing::WaitFor([q] { return MessageQueueCount(q) == 1; }));
    MessageQueueFree(q);
    ASSERT_EQ(post.wait_for(platform::testing::kEventBound), std::future_status::ready);
    EXPECT_EQ(post.get(), -1);
}

// The hook is called by the put that finds the event clear; arming clears
// it again and says whether to sleep; a removed hook is never called.
TEST(MessageQueue, WakeHookRunsOnThePutAfterArmingUntilRemoved)
{
    QueuePtr q(MessageQueueCreate(1, 4));
    std::atomic<int> calls{0};
    // The hook gets back the pointer that was registered with it, so it reaches the counter
    // without capturing anything.
    auto hook = [](void* c) { ++*static_cast<std::atomic<int>*>(c); };
    MessageQueueSetWakeHook(nullptr, hook, &calls);
    EXPECT_EQ(MessageQueueArm(nullptr), -1);

    // An event left set before the hook came (nobody waited) is cleared by arming.
    EXPECT_EQ(MessageQueuePut(q.get(), 1, 0, Block(1)), 1);
    MessageQueueSetWakeHook(q.get(), hook, &calls);
    EXPECT_EQ(MessageQueueArm(q.get()), 1);  // an entry waits: no sleep
    MessageQueuePop(q.get(), 0);
    EXPECT_EQ(MessageQueueArm(q.get()), 0);
    EXPECT_EQ(calls.load(), 0);

    EXPECT_EQ(MessageQueuePut(q.get(), 2, 0, Block(2)), 1);
    EXPECT_EQ(MessageQueuePut(q.get(), 3, 0, Block(3)), 1);
    // The first put found the event clear and called the hook; the second found it set and did
    // not.
    EXPECT_EQ(calls.load(), 1);  // the event stays set until the next arming
    while (MessageQueuePeek(q.get())) {
        MessageQueuePop(q.get(), 0);
    }
    EXPECT_EQ(MessageQueueArm(q.get()), 0);
    MessageQueueWake(q.get());
    EXPECT_EQ(calls.load(), 2);

    // A put from another thread calls it there, while this one waits.
    EXPECT_EQ(MessageQueueArm(q.get()), 0);
    std::thread producer([&] { MessageQueuePut(q.get(), 4, 0, Block(4)); });
    EXPECT_TRUE(platform::testing::WaitFor([&] { return calls.load() == 3; }));
    producer.join();
    MessageQueuePop(q.get(), 0);

    // A null hook removes the old one. The queue is armed once more, so the put finds the event
    // clear and the unchanged count of 3 is due to the removal alone.
    MessageQueueSetWakeHook(q.get(), nullptr, &calls);
    EXPECT_EQ(MessageQueueArm(q.get()), 0);
    EXPECT_EQ(MessageQueuePut(q.get(), 5, 0, Block(5)), 1);
    MessageQueueWake(q.get());
    EXPECT_EQ(calls.load(), 3);
    // The ordinary wait still sees the put.
    EXPECT_EQ(MessageQueueWait(q.get(), 5000), 1);
}

TEST(MessageQueue, CapacityOfZeroIsAlwaysFull)
{
    // Creation succeeds, and the queue is full for a put and empty for a peek or a wait at the
    // same time.
    QueuePtr q(MessageQueueCreate(1, 0));
    ASSERT_TRUE(q);
    EXPECT_EQ(MessageQueuePut(q.get(), 0, 0, nullptr), -2);
    EXPECT_EQ(MessageQueuePeek(q.get()), nullptr);
    EXPECT_EQ(MessageQueueWait(q.get(), 0), 0);
}

}  // namespace
}  // namespace nerivade
