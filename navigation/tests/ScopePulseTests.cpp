// The scope output's register writes, on fake port registers.
#include "navigation/ScopePulse.h"

#include "platform/serial/ParallelPort.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace nerivade {
namespace {

using Write = std::pair<std::uint16_t, std::uint8_t>;

// Writes go to a vector the test owns, because each Registers object is handed over in a
// unique_ptr and may be gone before the checks run.
class Registers : public platform::serial::PortRegisters {
public:
    explicit Registers(std::vector<Write>& writes) : writes_(writes) {}
    std::uint8_t In(std::uint16_t) override { return 0; }
    void Out(std::uint16_t address, std::uint8_t value) override { writes_.emplace_back(address, value); }

private:
    std::vector<Write>& writes_;
};

TEST(ScopePulse, ClearsTheControlRegisterOncePerPortThenPulsesTheDataLines)
{
    std::vector<Write> writes;
    std::vector<std::uint16_t> opened;
    bool refuse = false;
    platform::serial::InstallPortRegisterFactory(
        [&](std::uint16_t base) -> std::unique_ptr<platform::serial::PortRegisters> {
            opened.push_back(base);
            if (refuse)
                return nullptr;
            return std::make_unique<Registers>(writes);
        });
    const struct {
        bool enabled;
        int port;
        bool refused;
        // The control register sits two above the base, so 0x378 expects its zero at 0x37A before
        // 0x0F and 0xF0 go to 0x378 itself.
        std::vector<Write> expected;
    } steps[] = {
        {false, 0x378, false, {}},                                         // off
        {true, 0, false, {}},                                              // no port
        {true, -4, false, {}},
        {true, 0x378, false, {{0x37A, 0}, {0x378, 0x0F}, {0x378, 0xF0}}},  // first use
        {true, 0x378, false, {{0x378, 0x0F}, {0x378, 0xF0}}},              // the same port again
        {true, 0x278, true, {}},                                           // a port that cannot be claimed
        {true, 0x278, false, {{0x27A, 0}, {0x278, 0x0F}, {0x278, 0xF0}}},  // tried again at the next line
    };
    // One object runs through every step, so the steps depend on their order: the fifth expects no
    // control write only because the fourth already opened 0x378.
    ScopePulse scope;
    for (const auto& s : steps) {
        writes.clear();
        refuse = s.refused;
        scope.Pulse(s.enabled, s.port);
        EXPECT_EQ(writes, s.expected) << s.enabled << " " << s.port;
    }
    // The disabled step and the ports 0 and -4 do not reach the factory. The refused 0x278 is
    // listed too, hence twice.
    EXPECT_EQ(opened, (std::vector<std::uint16_t>{0x378, 0x278, 0x278}));
    // The installed lambda holds references to locals of this test, so it is replaced before they
    // go out of scope.
    platform::serial::InstallPortRegisterFactory({});
}

} // namespace
} // namespace nerivade
