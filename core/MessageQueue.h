// The program's bounded first-in-first-out queue of message entries.
//
// A plain function module on an opaque control block: every operation takes
// the queue first and accepts a null queue. Producers put entries; exactly one
// consumer thread per queue peeks at the head entry, handles it and pops it.
//
// Concurrency: a queue created with a lock takes puts from any number of
// threads; a queue created without one takes puts from one thread only. Peek,
// Pop and Wait belong to the one consumer thread. Counts are 64-bit and only
// grow; MessageQueueCount from a third thread gives a momentary value.
//
// Ownership: the data block passes to the queue's consumer when a put returns
// 1; when a put fails (-2, -1) the caller keeps it. The queue never reads,
// copies or frees a data block.
#pragma once

#include <cstdint>

namespace nerivade {

struct MessageQueue;            // the control block
struct MessageQueueCompletion;  // the wait object of a blocking put

struct MessageQueueEntry {
    int32_t source = 0;                 // who put it (a link number or a module code)
    int32_t value = 0;                  // a second integer of the producer's choice
    void* data = nullptr;               // the block carried
    MessageQueue* chainedQueue = nullptr;  // forwarded there when popped
    int32_t chainedValue = 0;           // the value of the forwarded entry
    int32_t* resultSlot = nullptr;      // where the consumer's result goes
    MessageQueueCompletion* completion = nullptr;  // blocking puts only
};

// Result codes of the put operations.
constexpr int kMessageQueuePut = 1;
constexpr int kMessageQueueNull = -1;
constexpr int kMessageQueueFull = -2;

// A new queue of `capacity` entries, with a lock when useLock is not 0.
// Null when memory for the control block or the ring is lacking.
MessageQueue* MessageQueueCreate(int useLock, uint32_t capacity);

// Wakes any blocking put still waiting on the queue (see MessageQueueStop),
// waits for them to leave, then frees the ring and the control block.
// Entries still queued are dropped (their data blocks are not freed: drain
// the queue first when it owns blocks).
void MessageQueueFree(MessageQueue* queue);

// Non-blocking put: 1 put; -2 full; -1 null queue.
int MessageQueuePut(MessageQueue* queue, int32_t source, int32_t value, void* data);

// Blocking put: waits for room (retrying every 100 ms), then for the consumer
// to pop the entry, and returns the result the consumer gave to
// MessageQueuePop. -1 for a null queue.
// Once MessageQueueStop or MessageQueueFree has been called, the wait ends:
//   -2 when the entry was never queued (the caller keeps the data, as after a
//      refused non-blocking put);
//   -1 when the entry is queued but was not popped (the queue keeps it and
//      its data, as any queued entry).
int MessageQueuePostAndWait(MessageQueue* queue, int32_t source, int32_t value, void* data);

// As MessageQueuePut; when the entry is popped, a non-blocking put carries the
// same data into `chained` with source := the pop's result and
// value := chainedValue (a full chained queue refuses it).
int MessageQueuePutChained(MessageQueue* queue, int32_t source, int32_t value, void* data,
                           MessageQueue* chained, int32_t chainedValue);

// The head entry, or null when the queue is empty or null. Consumer only.
MessageQueueEntry* MessageQueuePeek(MessageQueue* queue);

// Completes the head entry with `result`: stores the result for a blocking
// put and wakes it, forwards a chained entry, and advances the read count.
// Nothing happens when the queue is empty or null. Consumer only.
void MessageQueuePop(MessageQueue* queue, int32_t result);

// Entries waiting (write count - read count); 0 for a null queue.
uint64_t MessageQueueCount(MessageQueue* queue);

// 1 when entries are waiting (at once, without touching the event); 0 when
// none arrived within timeoutMs (at once for 0); -1 for a null queue, a read
// count above the write count, or a failed wait. The data event is
// auto-reset and remembers at most one put, so a consumer that wakes drains
// with Peek and Pop until the queue is empty (and may wake once to find it
// already empty).
int MessageQueueWait(MessageQueue* queue, uint32_t timeoutMs);

// Sets the data event as a put does, without an entry: the consumer's
// MessageQueueWait returns 1 (at once when it is waiting) and finds the queue
// as it was. Lets a consumer that waits on its queue be woken for other work
// (a settings change, its stop flag). Any thread; nothing for a null queue.
void MessageQueueWake(MessageQueue* queue);

// A function a put calls, on the putting thread, when it sets the data
// event: lets a consumer that sleeps somewhere other than MessageQueueWait
// (a wait on its sockets) be woken by a put or by MessageQueueWake. It must be
// quick and must not touch the queue.
using MessageQueueWakeHook = void (*)(void* context);

// Installs the queue's wake hook, or removes it (null hook). Once a removal
// returns, the old hook is not running and is never called again. Any thread;
// nothing for a null queue.
void MessageQueueSetWakeHook(MessageQueue* queue, MessageQueueWakeHook hook, void* context);

// For a consumer about to sleep on its hook: clears the data event, so that
// the next put (or MessageQueueWake) calls the hook even when an earlier one
// was never waited for, then says whether entries are already waiting:
// 1 (do not sleep), 0 (none), -1 for a null queue. Consumer only.
int MessageQueueArm(MessageQueue* queue);

// Declares that the queue's consumer has stopped: every blocking put waiting
// on it, and every later one, returns at once (see MessageQueuePostAndWait).
// Non-blocking puts are unaffected.
void MessageQueueStop(MessageQueue* queue);

}  // namespace nerivade
