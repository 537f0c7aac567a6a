/*
 * Holds a process-wide list of listening sockets and the addresses they are bound to, guarded by
 * one mutex, and tests peer addresses against it. A socket goes in once it is bound and comes out
 * by its handle before it is closed. The lookup works on a copy, so the local-address query runs
 * without the lock.
 */
#include "core/OwnListeners.h"

#include <mutex>
#include <vector>

namespace nerivade {

namespace net = platform::net;

namespace {

struct Listener {
    net::SocketHandle socket;
    net::Address address;
};

std::mutex listenersLock;

// Kept until the process is gone: a link thread may still close its
// listener while the program's static objects are being destroyed.
std::vector<Listener>& Listeners()
{
    static auto* listeners = new std::vector<Listener>;
    return *listeners;
}

} // namespace

void OwnListenerAdd(net::SocketHandle s)
{
    net::Address a;
    if (s == net::InvalidSocket || net::GetLocalAddress(s, &a) != 0)
        return;
    std::lock_guard<std::mutex> hold(listenersLock);
    // Adding a handle again replaces its address, so one removal is enough.
    for (Listener& l : Listeners())
        if (l.socket == s) {
            l.address = a;
            return;
        }
    Listeners().push_back({s, a});
}

void OwnListenerRemove(net::SocketHandle s)
{
    std::lock_guard<std::mutex> hold(listenersLock);
    auto& list = Listeners();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->socket == s) {
            list.erase(it);
            return;
        }
}

bool OwnListenerAt(const net::Address& to)
{
    std::vector<Listener> copy;
    {
        std::lock_guard<std::mutex> hold(listenersLock);
        copy = Listeners();
    }
    bool local = false;
    bool asked = false;
    for (const Listener& l : copy) {
        if (l.address.port != to.port)
            continue;
        if (l.address.ip == to.ip)
            return true;
        // Address 0 listens on all interfaces and so matches whatever address this computer has;
        // the answer is the same for the whole loop and is asked for once.
        if (l.address.ip == 0) {
            if (!asked) {
                local = net::IsLocalAddress(to.ip);
                asked = true;
            }
            if (local)
                return true;
        }
    }
    return false;
}

} // namespace nerivade
