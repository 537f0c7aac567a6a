/*
 * Chooses TCP ports by binding sockets to them, and tells whether this process listens on a port
 * by matching the kernel's socket tables against its own descriptors. Hold binds without
 * listening; RefusingPort keeps one such socket for its lifetime, while UnusedPorts gathers
 * several and lets them go together before it returns. ListensHere takes socket inodes from
 * ListenersOn and looks for them under /proc/self/fd, and WaitUntilListensHere repeats that look.
 */
#include "platform/testing/TestPorts.h"
#include "platform/testing/Wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace platform::testing {

namespace {

// A socket bound to the port of 127.0.0.1 (0: the system chooses), or -1.
int Hold(int port, int* bound)
{
    // Close-on-exec keeps a program the test starts from inheriting the socket, which would leave
    // the port bound after it is closed here.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof a;
    // With port 0 the number exists only after bind, so getsockname writes the address back into
    // `a`, where *bound is read from. On failure *bound is left as it was.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(s);
        return -1;
    }
    *bound = ntohs(a.sin_port);
    return s;
}

void Release(std::vector<int>& sockets)
{
    for (int s : sockets)
        ::close(s);
    sockets.clear();
}

// The inodes of the sockets listening on `port` where connections to
// 127.0.0.1 arrive, from the kernel's table of `file` (/proc/net/tcp, tcp6).
void ListenersOn(const char* file, int port, std::set<std::string>& inodes)
{
    // Local addresses as the table writes them (hex, in memory order).
    static const std::set<std::string> reaching = {
        "0100007F", "00000000",                                                  // 127.0.0.1, every address
        "00000000000000000000000000000000", "0000000000000000FFFF00000100007F",  // ::, ::ffff:127.0.0.1
    };
    std::ifstream table(file);
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The inode is the tenth field; a line with fewer is passed over.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        const auto colon = local.find(':');
        if (state != "0A" || colon == std::string::npos) // 0A: listening
            continue;
        // The port is in hex: "0100007F:1F90" is port 8080 on 127.0.0.1.
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && reaching.count(local.substr(0, colon)) != 0)
            inodes.insert(inode);
    }
}

} // namespace

bool ListensHere(int port)
{
    std::set<std::string> inodes;
    ListenersOn("/proc/net/tcp", port, inodes);
    ListenersOn("/proc/net/tcp6", port, inodes);
    if (inodes.empty())
        return false;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty walk, and so the answer false.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code gone; // closed meanwhile
        const std::string target = std::filesystem::read_symlink(fd.path(), gone).string();
        // In "socket:[12345]", 14 characters long, the inode starts at 8 and has 14 - 9 = 5
        // digits.
        if (target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9)) != 0)
            return true;
    }
    return false;
}

bool WaitUntilListensHere(int port, std::chrono::milliseconds timeout)
{
    return WaitFor([port] { return ListensHere(port); }, timeout, std::chrono::milliseconds(10));
}

RefusingPort::RefusingPort()
{
    socket_ = Hold(0, &port_);
    if (socket_ < 0)
        throw std::runtime_error("cannot hold a port");
}

RefusingPort::~RefusingPort() { ::close(socket_); }

std::vector<int> UnusedPorts(int count, int run)
{
    std::vector<int> sockets;
    std::vector<int> ports;
    const auto fail = [&] {
        Release(sockets);
        throw std::runtime_error("cannot choose a free port");
    };
    // The run: a port of the system's choice and the ones after it, tried
    // again from another port while one of them is taken.
    for (int attempt = 0; run > 1 && ports.empty(); ++attempt) {
        if (attempt == 200)
            fail();
        int first = 0;
        const int s = Hold(0, &first);
        if (s < 0)
            fail();
        sockets.push_back(s);
        ports.push_back(first);
        for (int i = 1; i < run && !ports.empty(); ++i) {
            int bound = 0;
            // A number past 65535 counts as taken: from 65534 a run of 3 fails at 65536 and starts
            // over.
            const int next = first + i <= 65535 ? Hold(first + i, &bound) : -1;
            if (next < 0) {
                // Emptying `ports` ends this loop and sends the outer one to another first port.
                Release(sockets);
                ports.clear();
            } else {
                sockets.push_back(next);
                ports.push_back(bound);
            }
        }
    }
    // The run is still held here, so the system cannot hand out one of its ports again. A count of
    // 5 with a run of 3 adds two.
    while (static_cast<int>(ports.size()) < count) {
        int port = 0;
        const int s = Hold(0, &port);
        if (s < 0)
            fail();
        sockets.push_back(s);
        ports.push_back(port);
    }
    // Freed only now: a port let go earlier could have been chosen twice.
    Release(sockets);
    return ports;
}

} // namespace platform::testing
