// A client of the topside data server's command links, on loopback: the
// first byte chooses the system type and the link (the guarded one, the
// sub-bottom program's, the pass-through links) among those it serves;
// the rest goes down the link as it came (whole messages, lies about
// lengths, garbage), and what the link answers is read back before the
// client leaves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "recording/TopsideServer.h"
#include "recording/tests/TopsideTestSupport.h"

namespace {

using namespace nerivade;
using namespace nerivade::topsidetest;

// The data server of a stand-in program of one system type, running.
struct Server {
    explicit Server(int systemType) : type(systemType), host(systemType)
    {
        server.SetHost(&host);
        server.StartProcessors();
    }
    ~Server() { server.DeleteProcessors(); }
    // The port of client link `link`'s command connection: the guarded link,
    // the sub-bottom program's, then the pass-through links two ports apart.
    int CommandPort(int link) const
    {
        if (link == 0) return host.Port(NetworkSettings::TopsideCommand);
        if (link == 1) return host.Port(NetworkSettings::SBTopsideCommand);
        return host.Port(NetworkSettings::OMBUTopsideCommand) + 2 * (link - 2);
    }
    int type;
    FakeHost host;
    TopsideServer server;
};

// A client link a server of its type listens on: a link it does not serve
// has no listener, and a client would wait for one in vain.
struct Choice {
    Server* server;
    int link;
};

std::vector<Choice> Choices()
{
    // Side-scan, bathymetric (its links admit their clients) and the system
    // with the pass-through links.
    static Server sideScan(4), bathymetric(41), passThrough(29);
    std::vector<Choice> out;
    for (Server* s : {&sideScan, &bathymetric, &passThrough})
        for (int link = 0; link < TopsideServer::ClientLinks; ++link)
            if (TopsideServer::ServesClientLink(s->type, link)) out.push_back({s, link});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Choice> choices = Choices();
    if (size < 1 || choices.empty()) return 0;
    const Choice& choice = choices[data[0] % choices.size()];
    Client client(choice.server->CommandPort(choice.link));
    if (!client.Connect()) return 0;
    const Bytes bytes(data + 1, data + size);
    if (!bytes.empty()) client.Send(bytes);
    client.Receive(std::chrono::milliseconds(30));
    client.Close();
    return 0;
}
