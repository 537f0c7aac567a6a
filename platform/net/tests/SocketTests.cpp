/*
 * Exercises the socket layer against real kernel sockets on the loopback interface, together with
 * the error mapping, address parsing, Select and WakeUp. Listener and Pair set up connections and
 * close them when the test leaves scope. A test that closes an end of a Pair itself sets that
 * handle to InvalidSocket, so that the destructor does not close the same number again. Select
 * strips its sets down to the ready sockets, so they are filled again between calls. The
 * two-second time-outs are only upper limits, as Select returns once a socket is ready.
 */
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"
#include "platform/net/SocketSet.h"
#include "platform/net/WakeUp.h"
#include "platform/testing/TestPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace platform::net {
namespace {

// A listening socket on an ephemeral loopback port, closed at the end.
struct Listener {
    SocketHandle s = OpenTcp();
    Address address;
    Listener()
    {
        EXPECT_NE(s, InvalidSocket);
        // Port 0 lets the system pick a free port; GetLocalAddress below reads back which one it
        // was, so that clients can connect to it.
        EXPECT_EQ(Bind(s, Address{LoopbackIp, 0}), 0);
        EXPECT_EQ(Listen(s, 5), 0);
        EXPECT_EQ(GetLocalAddress(s, &address), 0);
        address.ip = LoopbackIp;
    }
    ~Listener() { Close(s); }
};

// A connected loopback pair: client and the accepted end.
struct Pair {
    // Declared first, so it is listening before the constructor body connects, and it is destroyed
    // last, after both ends are closed.
    Listener listener;
    SocketHandle client = OpenTcp();
    SocketHandle server = InvalidSocket;
    Pair()
    {
        // One thread can do both steps: the kernel completes the handshake into the listen queue,
        // so the blocking Connect returns before Accept is called.
        EXPECT_EQ(Connect(client, listener.address), 0);
        server = Accept(listener.s, nullptr);
        EXPECT_NE(server, InvalidSocket);
    }
    ~Pair()
    {
        if (client != InvalidSocket)
            Close(client);
        if (server != InvalidSocket)
            Close(server);
    }
};

TEST(SocketError, ErrnoValuesMapToWindowsNumbers)
{
    // EPIPE shares the number of ECONNRESET, so a broken connection looks the same either way.
    // EDOM stands for a value without a Windows counterpart, which is expected to become 10000
    // plus the errno.
    struct Case {
        int errnoValue;
        int expected;
    } cases[] = {
        {EWOULDBLOCK, 10035}, {EAGAIN, 10035},     {EINPROGRESS, 10036}, {EALREADY, 10037},
        {ENOTSOCK, 10038},    {EBADF, 10009},      {EFAULT, 10014},      {EINVAL, 10022},
        {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
        {ENETUNREACH, 10051}, {ECONNRESET, 10054}, {EPIPE, 10054},       {EISCONN, 10056},
        {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
        {EDOM, 10000 + EDOM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorFromErrno(c.errnoValue), c.expected) << std::strerror(c.errnoValue);
}

TEST(Socket, DottedQuadIsStrictAndFormatsBack)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t ip;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001u}, {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFFu}, {"192.168.1.300", false, 0},
        {"1.2.3", false, 0}, {"1.2.3.4junk", false, 0}, {"", false, 0}, {"sonar", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t ip = 0;
        EXPECT_EQ(ParseDottedQuad(c.text, &ip), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ip, c.ip) << c.text;
            EXPECT_EQ(FormatIp(ip), c.text);
        }
    }
    std::uint32_t ip = 0;
    EXPECT_EQ(ResolveHost("127.0.0.1", &ip), 0);
    EXPECT_EQ(ip, LoopbackIp);
}

TEST(Socket, LocalAddressListIsThisComputersAndCanBeReplaced)
{
    const std::vector<std::uint32_t> system = LocalIpv4Addresses();
    // The loopback interface is up on every machine the suite runs on.
    EXPECT_NE(std::find(system.begin(), system.end(), LoopbackIp), system.end());
    for (std::uint32_t ip : system)
        EXPECT_TRUE(IsLocalAddress(ip)) << FormatIp(ip);

    SetLocalAddressSource([] { return std::vector<std::uint32_t>{0x0A000001u, 0xC0A80102u}; });
    EXPECT_EQ(LocalIpv4Addresses(), (std::vector<std::uint32_t>{0x0A000001u, 0xC0A80102u}));
    SetLocalAddressSource(nullptr);
    EXPECT_EQ(LocalIpv4Addresses(), system);
}

TEST(Socket, StartupReportsVersionOneOne)
{
    std::uint16_t got = 0;
    EXPECT_EQ(Startup(SocketVersion11, &got), 0);
    EXPECT_EQ(got, SocketVersion11);
    EXPECT_EQ(Cleanup(), 0);
}

TEST(Socket, TcpBytesTravelBothWaysAndCloseShowsAsZero)
{
    Pair p;
    const char hello[] = "hello";
    EXPECT_EQ(Send(p.client, hello, 5), 5);
    char buf[16] = {};
    SocketSet r;
    r.Add(p.server);
    // Asserted before the receive, because the server end is still blocking and would hang the
    // test if the data never came.
    ASSERT_EQ(Select(&r, nullptr, nullptr, 2'000'000), 1);
    EXPECT_EQ(Receive(p.server, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");

    // The five bytes have been taken, so a blocking receive would now wait for ever; non-blocking,
    // it fails with the would-block error.
    ASSERT_EQ(SetNonBlocking(p.server, true), 0);
    EXPECT_EQ(Receive(p.server, buf, sizeof buf), -1);
    EXPECT_EQ(LastError(), ErrorWouldBlock);

    Close(p.client);
    p.client = InvalidSocket;
    r.Clear();
    r.Add(p.server);
    // The peer's close makes the socket readable without data, and the receive then returns 0
    // rather than an error.
    ASSERT_EQ(Select(&r, nullptr, nullptr, 2'000'000), 1);
    EXPECT_EQ(Receive(p.server, buf, sizeof buf), 0);
}

// By default Linux raises SIGPIPE on a write to a broken connection, which would end the test
// process. Reaching the checks at the end already shows that the failure came back as a result.
TEST(Socket, SendToClosedPeerFailsWithResetNotSignal)
{
    Pair p;
    Close(p.server);
    p.server = InvalidSocket;
    char block[4096] = {};
    int result = 0;
    // The first sends may still be taken; the peer's reset makes a later one fail.
    for (int i = 0; i < 100 && result >= 0; ++i)
        result = Send(p.client, block, sizeof block);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastError(), ErrorConnectionReset);
}

TEST(Socket, NonBlockingConnectToClosedPortReportsRefusedInErrorSet)
{
    SocketHandle s = OpenTcp();
    ASSERT_EQ(SetNonBlocking(s, true), 0);
    const platform::testing::RefusingPort closed;  // no other process listens there either
    int rc = Connect(s, Address{LoopbackIp, static_cast<std::uint16_t>(closed.Port())});
    // A refusal on loopback may come at once or later; both are accepted, and only the pending
    // case goes on to the error set.
    if (rc != 0) {
        EXPECT_TRUE(LastError() == ErrorInProgress || LastError() == ErrorConnectionRefused)
            << LastError();
    }
    if (rc != 0 && LastError() == ErrorInProgress) {
        SocketSet w, e;
        w.Add(s);
        e.Add(s);
        // At least 1, not exactly 1: a failed connect sets POLLERR, which Select counts as ready
        // in the write set as well as in the error set, giving 2.
        ASSERT_GE(Select(nullptr, &w, &e, 2'000'000), 1);
        EXPECT_TRUE(e.Contains(s));
        EXPECT_EQ(GetPendingError(s), ErrorConnectionRefused);
        // Reading the pending error clears it, so the second call finds none.
        EXPECT_EQ(GetPendingError(s), 0);
    }
    Close(s);
}

TEST(Socket, NonBlockingConnectCompletesAsWritable)
{
    Listener l;
    SocketHandle s = OpenTcp();
    ASSERT_EQ(SetNonBlocking(s, true), 0);
    int rc = Connect(s, l.address);
    EXPECT_TRUE(rc == 0 || LastError() == ErrorInProgress);
    SocketSet w, e;
    w.Add(s);
    e.Add(s);
    // Exactly 1, because a successful connect is ready in the write set only; an entry in the
    // error set would make it 2.
    ASSERT_EQ(Select(nullptr, &w, &e, 2'000'000), 1);
    EXPECT_TRUE(w.Contains(s));
    EXPECT_EQ(e.Count(), 0);
    EXPECT_EQ(GetPendingError(s), 0);
    Close(s);
}

TEST(Socket, SelectTimesOutAndRejectsClosedHandles)
{
    Pair p;
    SocketSet r;
    r.Add(p.server);
    // The server end is silent, so the 1 ms wait runs out and the set comes back empty. That
    // leaves the closed handle as its only member in the next step.
    EXPECT_EQ(Select(&r, nullptr, nullptr, 1000), 0);
    EXPECT_EQ(r.Count(), 0);

    SocketHandle s = OpenTcp();
    Close(s);
    r.Add(s);
    // poll marks the closed descriptor with POLLNVAL and returns at once, so the call fails even
    // with a time-out of 0.
    EXPECT_EQ(Select(&r, nullptr, nullptr, 0), -1);
    EXPECT_EQ(LastError(), ErrorNotSocket);
}

TEST(Socket, WakeUpEndsASelectFromAnyThreadAndIsNeverLost)
{
    constexpr int longWait = 30 * 1000 * 1000; // far longer than any of these steps
    Pair p;
    WakeUp wake;
    ASSERT_TRUE(wake.Valid());
    SocketSet r;
    bool woken = false;

    // A signal given before the select counts, and is taken away by it.
    wake.Signal();
    // Two signals add up in one counter, and the first Select takes both; the later call with
    // time-out 0 must therefore find nothing.
    wake.Signal();
    r.Add(p.server);
    EXPECT_EQ(Select(&r, nullptr, nullptr, longWait, &wake, &woken), 0);
    EXPECT_TRUE(woken);
    EXPECT_EQ(r.Count(), 0);
    r.Add(p.server);
    EXPECT_EQ(Select(&r, nullptr, nullptr, 0, &wake, &woken), 0);
    EXPECT_FALSE(woken);

    // Another thread wakes a select that waits for a silent socket.
    std::thread signaller([&wake] {
        // Gives the main thread time to be inside Select. Should it be slower, the signal is kept
        // and the result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.Signal();
    });
    r.Add(p.server);
    EXPECT_EQ(Select(&r, nullptr, nullptr, longWait, &wake, &woken), 0);
    signaller.join();
    EXPECT_TRUE(woken);

    // A ready socket is still reported beside the wake-up, which never counts.
    char byte = 7;
    ASSERT_EQ(Send(p.client, &byte, 1), 1);
    wake.Signal();
    r.Add(p.server);
    EXPECT_EQ(Select(&r, nullptr, nullptr, longWait, &wake, &woken), 1);
    EXPECT_TRUE(woken);
    EXPECT_TRUE(r.Contains(p.server));
}

TEST(Socket, SocketSetHoldsAtMostSixtyFour)
{
    SocketSet set;
    // The handles 1000 to 1063 need not be open, since Add only stores numbers and the system is
    // not asked.
    for (int i = 0; i < SocketSet::Capacity; ++i)
        EXPECT_TRUE(set.Add(1000 + i));
    EXPECT_TRUE(set.Add(1000)); // already there
    EXPECT_FALSE(set.Add(5000));
    EXPECT_EQ(set.Count(), SocketSet::Capacity);
    EXPECT_FALSE(set.Add(InvalidSocket));
}

TEST(Socket, BufferSizesReadBackInTheCallersTerms)
{
    SocketHandle s = OpenTcp();
    ASSERT_EQ(SetReceiveBufferSize(s, 65536), 0);
    ASSERT_EQ(SetSendBufferSize(s, 32768), 0);
    int rcv = 0, snd = 0;
    ASSERT_EQ(GetReceiveBufferSize(s, &rcv), 0);
    ASSERT_EQ(GetSendBufferSize(s, &snd), 0);
    // Linux doubles a requested buffer size and reports the doubled value, 131072 for 65536, so
    // equal numbers show that the layer hides this.
    EXPECT_EQ(rcv, 65536);
    EXPECT_EQ(snd, 32768);
    EXPECT_EQ(SetNoDelay(s, true), 0);
    Close(s);
    EXPECT_EQ(SetNoDelay(s, true), -1);
    // An operation on a closed handle gives the bad-handle error, unlike Select, which reports the
    // same state as not a socket.
    EXPECT_EQ(LastError(), ErrorBadHandle);
}

TEST(Socket, UdpDatagramsCarryTheirSender)
{
    SocketHandle a = OpenUdp();
    SocketHandle b = OpenUdp();
    // Binding the sender too fixes its port before it sends, so the address reported with the
    // datagram can be compared with it.
    ASSERT_EQ(Bind(a, Address{LoopbackIp, 0}), 0);
    ASSERT_EQ(Bind(b, Address{LoopbackIp, 0}), 0);
    ASSERT_EQ(SetBroadcast(a, true), 0);
    Address aAddr, bAddr;
    GetLocalAddress(a, &aAddr);
    GetLocalAddress(b, &bAddr);
    EXPECT_EQ(SendTo(a, "ping", 4, bAddr), 4);
    SocketSet r;
    r.Add(b);
    ASSERT_EQ(Select(&r, nullptr, nullptr, 2'000'000), 1);
    char buf[8] = {};
    Address from;
    EXPECT_EQ(ReceiveFrom(b, buf, sizeof buf, &from), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(from.port, aAddr.port);
    EXPECT_EQ(from.ip, LoopbackIp);
    Close(a);
    Close(b);
}

TEST(Socket, ListenerPortCanBeTakenAgainAfterConnectionsClose)
{
    Address address;
    {
        // The inner scope closes the client and the listener before the port is bound again; a
        // listener still open would hold it.
        Pair p;
        address = p.listener.address;
        Close(p.server); // the server closes first, so its side waits in TIME_WAIT
        p.server = InvalidSocket;
    }
    SocketHandle s = OpenTcp();
    // Linux refuses a port with connections in TIME_WAIT unless SO_REUSEADDR is set. The test sets
    // no option, so success depends on the socket layer doing it.
    EXPECT_EQ(Bind(s, Address{LoopbackIp, address.port}), 0) << LastError();
    Close(s);
}

} // namespace
} // namespace platform::net
