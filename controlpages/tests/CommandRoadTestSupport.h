#pragma once
// A sonar on 127.0.0.1 (a FixtureSonar for each link) behind the link manager
// and its command road, as the pages and the calibration send to it.

#include <memory>
#include <set>
#include <vector>

#include "core/NetworkCommandLink.h"
#include "core/NetworkIO.h"
#include "core/NetworkLinks.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "core/tests/SonarTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {

class CommandRoad {
public:
    explicit CommandRoad(int type)
    {
        links_.SetSystemType(type);
        links_.LoadSettings();
        NetworkSettings s = links_.GetSettings();
        s[NetworkSettings::SonarCommand].port = command_.Port();
        s[NetworkSettings::SonarData].port = data_.Port();
        s[NetworkSettings::SonarCommand].hostName = "127.0.0.1";
        s[NetworkSettings::SonarData].hostName = "127.0.0.1";
        s.enableTimeSync = 0;
        links_.SetSettings(s);
        road_ = std::make_unique<NetworkCommandLink>(links_);
    }
    CommandRoad(const CommandRoad&) = delete;
    CommandRoad& operator=(const CommandRoad&) = delete;

    NetworkCommandLink& Link() { return *road_; }
    NetworkLinks& Links() { return links_; }
    FixtureSonar& CommandSonar() { return command_; }
    FixtureSonar& DataSonar() { return data_; }
    // Both ends of both links connected.
    bool WaitConnected()
    {
        return platform::testing::WaitFor(
            [&] { return (road_->GetConnectionCounter() & 1) && command_.Connected() && data_.Connected(); });
    }
    // The messages of the watched types the sonar received, in order.
    std::vector<Command> Received(const std::set<int>& watched) const
    {
        std::vector<Command> r;
        for (const FixtureSonar::Received& m : command_.ReceivedMessages())
            if (watched.count(m.header.messageType))
                r.push_back({m.header.messageType, m.header.commandType, m.header.subsystem, m.header.channel,
                             m.payload});
        return r;
    }
    // Waits until `expected` arrived in this order (the link may send more
    // around it: what changed before, or everything once after connecting);
    // returns what of it arrived. `after` receives what came after the last
    // expected message.
    std::vector<Command> WaitInOrder(const std::vector<Command>& expected, const std::set<int>& watched,
                                     std::vector<Command>* after = nullptr) const
    {
        std::vector<Command> found;
        (void)platform::testing::WaitFor([&] {
            const std::vector<Command> all = Received(watched);
            found.clear();
            std::size_t next = 0, end = 0;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (next < expected.size() && all[i] == expected[next]) {
                    found.push_back(all[i]);
                    ++next;
                    end = i + 1;
                }
            if (after != nullptr)
                after->assign(all.begin() + static_cast<std::ptrdiff_t>(end), all.end());
            return found == expected;
        });
        return found;
    }

private:
    SocketLayer sockets_;
    FixtureSonar command_, data_;
    NetworkLinks links_;
    std::unique_ptr<NetworkCommandLink> road_;
};

}  // namespace nerivade::test
