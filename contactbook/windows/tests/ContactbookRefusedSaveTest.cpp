// contactbook's settings at its end: a target.ini the file system refuses
// (read-only, or a folder in its place) is told in a box naming the file and
// why before the program ends, and the file is left as it was; at start the
// folder is said in a box that holds up nothing.
#include "contactbook/windows/CContactbookApp.h"
#include "contactbook/windows/CContactbookDlg.h"

#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace contactbook {
namespace {

namespace fs = std::filesystem;
using namespace test;

struct Refusal {
    const char* name;
    std::function<void()> make;
    const char* reason;
    bool toldAtStart;
};

TEST(ContactbookSettings, ARefusedSaveIsToldBeforeTheEnd)
{
    const Refusal refusals[] = {
        {"read-only",
         [] {
             std::ofstream("target.ini") << "[Main]\nNextTarget=7\n";
             fs::permissions("target.ini", fs::perms::owner_write, fs::perm_options::remove);
         },
         "the file is read-only", false},
        {"folder", [] { fs::create_directories("target.ini"); }, "a folder is in its place", true},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        TempFolder dir("refused");
        const fs::path before = fs::current_path();
        fs::current_path(dir.Path());
        r.make();
        const bool file = fs::is_regular_file("target.ini");
        const std::string kept = file ? std::string(std::istreambuf_iterator<char>(std::ifstream("target.ini").rdbuf()), {})
                                      : std::string();
        platform::process::MessageBoxRecorder boxes;
        {
            ContactbookSettings settings;
            CContactbookApp app(settings);
            app.SetStartLinks(false);
            app.SetSerialOutputHooks({});
            auto previous = platform::ui::Dialog::SetModalHook(
                [](platform::ui::Dialog& d) { d.Notify(ID_EXIT, platform::ui::BN_CLICKED); });
            EXPECT_EQ(app.InitInstance(), 0);
            platform::ui::Dialog::SetModalHook(previous);
        }
        const auto asked = boxes.Boxes();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front().caption, r.toldAtStart ? "Settings Not Read" : nerivade::SettingsSaveWatch::Caption);
        EXPECT_EQ(asked.back().caption, nerivade::SettingsSaveWatch::Caption);
        EXPECT_NE(asked.back().text.find("target.ini: " + std::string(r.reason)), std::string::npos) << asked.back().text;
        if (file) {
            fs::permissions("target.ini", fs::perms::owner_write, fs::perm_options::add);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream("target.ini").rdbuf()), {}), kept);
        }
        fs::current_path(before);
        nerivade::SettingsSetProfileFile("./Defaults.ini");
    }
}

} // namespace
} // namespace contactbook
