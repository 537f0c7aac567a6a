/*
 * Tests how the hub queues messages and hands them to observers on its own thread. Test code posts
 * messages, Recorder turns each observer call into a short string in a shared Journal, and the
 * test waits for the expected number of strings before comparing the whole list. Ownership runs
 * through all of it: a post that returns 0 hands the block to the hub, while a refused one leaves
 * it with the caller, who must free it. Calls without a message are counted apart, because their
 * number depends on timing.
 */
#include "core/CompactMessage.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SampleCodec.h"
#include "core/SonarMessageHeader.h"
#include "platform/profile/Profile.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nerivade {
namespace {

// Records every call as "<observer><pass><type>" on the hub's thread.
struct Journal {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    int idleCalls = 0;

    void Add(std::string s)
    {
        std::lock_guard l(lock);
        calls.push_back(std::move(s));
        changed.notify_all();
    }
    // The predicate runs with the journal's lock held, so it may read calls and idleCalls directly
    // but must not call Add, which would lock again. Returns false if the bound passes first.
    template <typename P>
    bool WaitFor(P predicate)
    {
        std::unique_lock l(lock);
        return changed.wait_for(l, platform::testing::kEventBound, [&] { return predicate(); });
    }
};

class Recorder : public MessageObserver {
public:
    Recorder(char name, Journal& journal) : name_(name), journal_(journal) {}
    void PreviewMessage(SonarMessage* m, int s, int v) override { Note('P', m, s, v); }
    void ProcessMessage(SonarMessage* m, int s, int v) override { Note('R', m, s, v); }
    void OnMessage(SonarMessage* m, int s, int v) override { Note('O', m, s, v); }

private:
    void Note(char pass, SonarMessage* m, int source, int value)
    {
        // A null message marks an idle call. It stays out of calls, so the exact lists the tests
        // compare do not depend on how long the hub waited.
        if (!m) {
            EXPECT_EQ(source, MessageSourceIdle);
            std::lock_guard l(journal_.lock);
            ++journal_.idleCalls;
            journal_.changed.notify_all();
            return;
        }
        EXPECT_EQ(value, 0);
        // The braces build a two-character string, to which type and source are added: observer a,
        // preview pass, type 41 from source 2 gives "aP41/2".
        journal_.Add(std::string{name_, pass} + std::to_string(SonarMessageType(m)) + "/" + std::to_string(source));
    }
    char name_;
    Journal& journal_;
};

// The caller owns the returned block until a Post accepts it.
SonarMessage* Message(std::uint16_t type, std::size_t payloadBytes = 4)
{
    return SonarMessageCreate(SonarMessageHeader::Make(type, 0, 0, 0, 0), std::vector<std::uint8_t>(payloadBytes));
}

// A compact type-84 message with code 0 (raw samples).
SonarMessage* CompactMessage84()
{
    std::vector<std::uint8_t> payload(16 + 8);
    CompactDataHeader c;
    c.formatAndCode = 2; // format 2, code 0
    c.Write(payload);
    return SonarMessageCreate(SonarMessageHeader::Make(MessageTypeCompactSonarData, 0, 0, 0, 0), payload);
}

TEST(MessageProcessor, ThreePassesInOrderForEveryObserverWithTheFullFormAfterThePreview)
{
    Journal journal;
    Recorder a('a', journal), b('b', journal);
    // Declared after the observers, so it is destroyed before them if an assertion leaves the test
    // early.
    MessageProcessor hub;
    hub.AddObserver(&a);
    hub.AddObserver(&b);
    hub.Start(16);
    ASSERT_EQ(hub.Post(Message(MessageTypeKeepAlive), 2, 0), 0);
    ASSERT_EQ(hub.Post(CompactMessage84(), 5, 0), 0);
    // Two messages, two observers and three passes make 12 calls. The compact message shows as 84
    // in the preview and as 80 in the later passes, with its source 5 kept.
    ASSERT_TRUE(journal.WaitFor([&] { return journal.calls.size() == 12; }));
    // Stopping first lets the test read calls without the lock.
    hub.Stop();
    const std::vector<std::string> expected{
        "aP41/2", "bP41/2", "aR41/2", "bR41/2", "aO41/2", "bO41/2",
        "aP84/5", "bP84/5", "aR80/5", "bR80/5", "aO80/5", "bO80/5"};
    EXPECT_EQ(journal.calls, expected);
}

TEST(MessageProcessor, RefusesBeforeStartAndWhenFullAndLeavesTheBlockWithTheCaller)
{
    MessageProcessor hub;
    SonarMessage* early = Message(MessageTypeKeepAlive);
    EXPECT_EQ(hub.Post(early, 1, 0), 1);
    EXPECT_EQ(hub.GetQueueCount(), 0);
    SonarMessageFree(early); // still ours

    // An observer that holds the hub's thread lets the queue fill.
    struct Blocker : MessageObserver {
        std::mutex gate;
        void OnMessage(SonarMessage*, int, int) override { std::lock_guard l(gate); }
    } blocker;
    // Taken before the hub starts, so its thread stops at the first OnMessage call and no entry
    // can leave the queue while the posts below are counted.
    std::unique_lock hold(blocker.gate);
    hub.AddObserver(&blocker);
    hub.Start(2);
    // The entry being dispatched stays queued until its last pass, so a queue
    // of two takes two posts.
    ASSERT_EQ(hub.Post(Message(MessageTypeKeepAlive), 1, 0), 0);
    ASSERT_EQ(hub.Post(Message(MessageTypeKeepAlive), 1, 0), 0);
    SonarMessage* refused = Message(MessageTypeKeepAlive);
    EXPECT_EQ(hub.Post(refused, 1, 0), 1);
    SonarMessageFree(refused); // still ours: AddressSanitizer catches a double free
    hold.unlock();
    // The destructor joins the thread and frees whatever is still queued.
}

TEST(MessageProcessor, IdleCallsWithoutMessagesAndMessagesWithoutObservers)
{
    Journal journal;
    Recorder a('a', journal);
    {
        MessageProcessor bare;
        bare.Start(8);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bare.Post(Message(MessageTypeSonarStatus, 100), 3, 0), 0);
        // With no observers there is no call to wait for, so an empty queue is the sign that all
        // five messages were consumed.
        EXPECT_TRUE(platform::testing::WaitFor([&] { return bare.GetQueueCount() == 0; })) << bare.GetQueueCount();
    }
    MessageProcessor hub;
    hub.AddObserver(&a);
    hub.Start(8);
    // Nothing is posted to this hub, so these calls can come from idle waiting alone.
    EXPECT_TRUE(journal.WaitFor([&] { return journal.idleCalls >= 3; }));
    hub.RemoveObserver(&a);
    hub.RemoveObserver(&a); // absent: nothing happens
    hub.Stop();
    EXPECT_EQ(hub.GetState(), MessageProcessor::Ended);
}

TEST(MessageProcessor, RunningCounterEndsTheThreadAndTheDestructorFreesWhatIsQueued)
{
    std::atomic<int> running{1};
    // The counter is set for the class, not for one hub, so it must be reset at the end: later
    // tests would otherwise use a pointer to a local that is gone.
    MessageProcessor::UseRunningCounter(&running);
    {
        MessageProcessor hub;
        hub.Start(8);
        running = 0;
        // The state must be polled, since the thread notices the zero in its own time. Posting
        // earlier could still find the hub accepting.
        EXPECT_TRUE(platform::testing::WaitFor([&] { return hub.GetState() == MessageProcessor::Ended; }));
        // Posts after the end are refused; those queued just before are freed
        // by the destructor (AddressSanitizer reports a leak otherwise).
        SonarMessage* late = Message(MessageTypeKeepAlive);
        EXPECT_EQ(hub.Post(late, 1, 0), 1);
        SonarMessageFree(late);
    }
    MessageProcessor::UseRunningCounter(nullptr);
}

TEST(MessageProcessor, MalformedMessagesAreSkippedAfterThePreview)
{
    Journal journal;
    Recorder a('a', journal);
    MessageProcessor hub;
    hub.AddObserver(&a);
    hub.Start(8);
    // A compact message whose codec code is unknown (31).
    std::vector<std::uint8_t> payload(16 + 8);
    // The code sits above three format bits, so 31 << 3 gives 248: code 31, format 0.
    payload[7] = static_cast<std::uint8_t>(31 << 3);
    ASSERT_EQ(hub.Post(SonarMessageCreate(SonarMessageHeader::Make(MessageTypeCompactSonarData, 0, 0, 0, 0), payload), 2, 0), 0);
    ASSERT_EQ(hub.Post(Message(MessageTypeKeepAlive), 2, 0), 0);
    // One preview for the malformed message plus three passes for the keep-alive make four calls.
    // The second message also proves that the hub carries on after the bad one.
    ASSERT_TRUE(journal.WaitFor([&] { return journal.calls.size() == 4; }));
    hub.Stop();
    const std::vector<std::string> expected{"aP84/2", "aP41/2", "aR41/2", "aO41/2"};
    EXPECT_EQ(journal.calls, expected);
}

// An observer that, in its ProcessMessage of the first message, removes the
// observers it was given (itself or others, before or after it).
class Remover : public Recorder {
public:
    Remover(char name, Journal& journal, MessageProcessor& hub) : Recorder(name, journal), hub_(hub) {}
    std::vector<MessageObserver*> targets;
    void ProcessMessage(SonarMessage* m, int s, int v) override
    {
        // Recorded before the removal, so the remover's own "rR41/2" appears even when it removes
        // itself.
        Recorder::ProcessMessage(m, s, v);
        // Idle calls also arrive here, with a null message; without the check the removal could
        // happen before the first message.
        if (m && !done_) {
            done_ = true;
            for (MessageObserver* t : targets)
                hub_.RemoveObserver(t);
        }
    }

private:
    MessageProcessor& hub_;
    bool done_ = false;
};

TEST(MessageProcessor, ObserversRemovedDuringADispatchGetNoFurtherCall)
{
    struct Case {
        const char* name;
        std::vector<char> removed; // of a, r (the remover), b, c in that order
        std::vector<std::string> expected;
    };
    // The removal takes place in r's second pass, so all four previews of the first message are
    // always present. An observer after r loses its second and third pass, while a, which comes
    // before r, has had its second and loses the third. In the last case this gives 9 calls for
    // the first message and 6 for the next, 15 in all.
    const std::vector<Case> cases{
        {"the next one", {'b'},
         {"aP41/2", "rP41/2", "bP41/2", "cP41/2", "aR41/2", "rR41/2", "cR41/2", "aO41/2", "rO41/2", "cO41/2",
          "aP41/2", "rP41/2", "cP41/2", "aR41/2", "rR41/2", "cR41/2", "aO41/2", "rO41/2", "cO41/2"}},
        {"itself and the two after it", {'r', 'b', 'c'},
         {"aP41/2", "rP41/2", "bP41/2", "cP41/2", "aR41/2", "rR41/2", "aO41/2",
          "aP41/2", "aR41/2", "aO41/2"}},
        {"one before it and the last", {'a', 'c'},
         {"aP41/2", "rP41/2", "bP41/2", "cP41/2", "aR41/2", "rR41/2", "bR41/2", "rO41/2", "bO41/2",
          "rP41/2", "bP41/2", "rR41/2", "bR41/2", "rO41/2", "bO41/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        MessageProcessor hub;
        Recorder a('a', journal), b('b', journal), last('c', journal);
        Remover r('r', journal, hub);
        // The letters match the journal names; the observer called c is the variable last, because
        // c is the loop's case here.
        for (char name : c.removed)
            r.targets.push_back(name == 'a' ? static_cast<MessageObserver*>(&a)
                                : name == 'b' ? static_cast<MessageObserver*>(&b)
                                : name == 'c' ? static_cast<MessageObserver*>(&last)
                                              : static_cast<MessageObserver*>(&r));
        // The order of adding is the order of calls within a pass, and the expected lists depend
        // on it.
        for (MessageObserver* o : std::initializer_list<MessageObserver*>{&a, &r, &b, &last})
            hub.AddObserver(o);
        hub.Start(8);
        ASSERT_EQ(hub.Post(Message(MessageTypeKeepAlive), 2, 0), 0);
        // The second message shows that a removal lasts beyond the dispatch in which it was made.
        ASSERT_EQ(hub.Post(Message(MessageTypeKeepAlive), 2, 0), 0);
        ASSERT_TRUE(journal.WaitFor([&] { return journal.calls.size() == c.expected.size(); }));
        hub.Stop();
        EXPECT_EQ(journal.calls, c.expected);
    }
}

TEST(MessageProcessor, QueueSizeComesFromTheApplicationProfile)
{
    const auto file = std::filesystem::temp_directory_path() / "hub-queue-size-test.ini";
    // A file left by an earlier run could hold a queue size and spoil the check of the default.
    std::filesystem::remove(file);
    // The profile path is shared by the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const std::string previous = platform::profile::ApplicationProfile();
    platform::profile::SetApplicationProfile(file.string());
    {
        MessageProcessor defaults;
        defaults.Start();
        EXPECT_EQ(defaults.GetQueueSize(), 4000);
    }
    ASSERT_TRUE(platform::profile::WritePrivateProfileString("Messages", "ProcessorQueueSize", "7", file.string()));
    MessageProcessor hub;
    // Start without an argument takes the size from the profile: 4000 above, where the file does
    // not exist, and 7 here, after the key is written.
    hub.Start();
    hub.Start(); // a second start changes nothing
    EXPECT_EQ(hub.GetQueueSize(), 7);
    platform::profile::SetApplicationProfile(previous);
    std::filesystem::remove(file);
}

} // namespace
} // namespace nerivade
