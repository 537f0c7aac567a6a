/*
 * Drives one manager through a whole program run, from registering extensions and steps to start,
 * load, save and thread stop, and checks the order by a shared log. Both the recording extensions
 * and the module steps append to that log, so one comparison covers their order against each
 * other. The second half starts real threads that loop until the manager's running counter goes to
 * 0.
 */
#include "subbottom/ConfigurationFileManager.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace subbottom::test {
namespace {

struct Recording : vantu::VantuExtension {
    explicit Recording(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void LoadSettings() override { log_.push_back(name_ + " load"); }
    void SaveSettings() override { log_.push_back(name_ + " save"); }
    void OnStartupPhase(int phase) override { log_.push_back(name_ + " phase " + std::to_string(phase)); }
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(SubBottomConfigurationFileManager, ExtensionsAndModulesRunInTheirOrderAndWorkersAreJoined)
{
    std::vector<std::string> log;
    ConfigurationFileManager m;
    EXPECT_EQ(m.GetConfigurationFile(), ".\\Vantu2Defaults.Qnf");
    Recording a(log, "a"), b(log, "b");
    m.RegisterExtension(&a);
    m.RegisterExtension(&b);
    // A null extension is ignored: the count stays at 2.
    m.RegisterExtension(nullptr);
    EXPECT_EQ(m.ExtensionCount(), 2);
    int runningSeen = -1;
    // A step may have a name and no function; "not yet" is passed over and leaves nothing in the
    // log.
    m.SetSteps(ConfigurationFileManager::Sequence::Start,
               {{"first", [&] {
                     runningSeen = m.GetRunningCounter();
                     log.push_back("start first");
                 }},
                {"not yet", {}},
                {"second", [&] { log.push_back("start second"); }}});
    m.SetSteps(ConfigurationFileManager::Sequence::Load, {{"module", [&] { log.push_back("load module"); }}});
    m.SetSteps(ConfigurationFileManager::Sequence::Save, {{"module", [&] { log.push_back("save module"); }}});
    m.StartAll();
    m.LoadAllSettings();
    m.SaveAllSettings();
    m.NotifyExtensionsStarted();
    EXPECT_EQ(log, (std::vector<std::string>{"a phase 0", "b phase 0", "a phase 1", "b phase 1", "start first",
                                             "start second", "a load", "b load", "load module", "a save", "b save",
                                             "save module", "a phase 3", "b phase 3"}));
    // The counter is already up during the first step, so a worker started from a step would not
    // leave its loop at once.
    EXPECT_NE(runningSeen, 0);
    EXPECT_EQ(m.GetRunningCounter(), 1);

    // Workers loop while the counter is not 0 and are joined at the stop.
    std::atomic<int> turns{0};
    for (int i = 0; i < 3; ++i)
        m.StartThread([&turns](const std::atomic<int>& running) {
            while (running.load() != 0) {
                ++turns;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    EXPECT_EQ(m.ThreadCount(), 3);
    // Counts the turns of all workers together; it does not show that each one ran.
    EXPECT_TRUE(platform::testing::WaitFor([&] { return turns.load() >= 3; }));
    m.StopThreads();
    EXPECT_EQ(m.GetRunningCounter(), 0);
    EXPECT_EQ(m.ThreadCount(), 0);

    // The timer nesting: only the outermost body works.
    EXPECT_TRUE(m.EnterTimer());
    EXPECT_FALSE(m.EnterTimer());
    // The refused enter needs its leave too, or the nesting would not return to 0.
    m.LeaveTimer();
    m.LeaveTimer();
    EXPECT_EQ(m.TimerNesting(), 0);
}

} // namespace
} // namespace subbottom::test
