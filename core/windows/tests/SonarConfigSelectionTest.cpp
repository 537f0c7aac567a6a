// The installed array selection dialog under the offscreen platform.

#include "core/tests/SonarTestSupport.h"
#include "core/windows/SonarConfigSelection.h"
#include "core/windows/VerificationConfigSwapDlg.h"
#include "platform/ui/DialogDriver.h"

namespace nerivade::test {
namespace {

using platform::ui::Dialog;
using platform::ui::DialogDriver;

// Installs a modal hook and puts the earlier one back when the scope ends, also when a failed
// ASSERT leaves the test early. The hook in the test captures locals by reference, so it must not
// outlive them.
struct HookScope {
    explicit HookScope(Dialog::ModalHook hook) : before(Dialog::SetModalHook(std::move(hook))) {}
    ~HookScope() { Dialog::SetModalHook(before); }
    Dialog::ModalHook before;
};

// Builds the sonar's reply of 364-byte entries: a name at 0, 256 bytes at 100 filled with the
// digit of the entry's index, and at 356 a little-endian 1 for the entry in force. The vector
// starts zeroed, which ends each name with a null. The digit fill works for a count up to 10;
// entry 2 is filled with '2'.
std::vector<std::uint8_t> ConfigurationList(int count, int current)
{
    std::vector<std::uint8_t> list(static_cast<std::size_t>(count) * 364);
    for (int i = 0; i < count; ++i) {
        const std::span<std::uint8_t> e = std::span<std::uint8_t>(list).subspan(static_cast<std::size_t>(i) * 364, 364);
        const std::string name = "Arrays " + std::to_string(i);
        std::memcpy(e.data(), name.data(), name.size());
        std::memset(e.data() + 100, '0' + i, 256);
        LeWrite32(e, 356, i == current ? 1 : 0);
    }
    return list;
}

TEST(SonarConfigSelection, ShowsTheListAndSwitchesAfterConfirmation)
{
    SonarRig rig(41);
    bool open = true;
    SonarConfigSelection dialog(nullptr, &rig.sonar);
    dialog.SetMainFrame([&] { open = false; });
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(platform::ui::SW_SHOW);
    EXPECT_EQ(dialog.GetWindowText(), "Installed Array Selection");
    EXPECT_FALSE(dialog.GetComboBox(SonarConfigSelection::kCombo).IsWindowVisible());
    EXPECT_EQ(dialog.GetDlgItemText(SonarConfigSelection::kStatusLine), "Sonar Not Connected");

    rig.link.SetCounter(1);
    // Three entries with index 1 in force, which is why the combo must open on 1.
    rig.Feed(Reply(200, 0, ConfigurationList(3, 1)));
    dialog.Refresh();
    platform::ui::ComboBoxCtrl combo = dialog.GetComboBox(SonarConfigSelection::kCombo);
    EXPECT_TRUE(combo.IsWindowVisible());
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetLBText(2), "Arrays 2");
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(dialog.GetDlgItemText(SonarConfigSelection::kStatusLine), "");

    int asked = 0;
    int answer = VerificationConfigSwapDlg::kKeepButton;
    std::string question;
    // Reads answer by reference at the time of each question, so assigning to it later changes the
    // button pressed next.
    HookScope hook([&](Dialog& d) {
        ++asked;
        question = d.GetWindowText();
        DialogDriver(d).Click(answer);
    });
    DialogDriver driver(dialog);
    driver.ChooseComboItem(SonarConfigSelection::kCombo, 1); // in force already
    EXPECT_EQ(asked, 0);
    driver.ChooseComboItem(SonarConfigSelection::kCombo, 2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, "Sonar Array Configuration Change");
    // Keeping the present arrays must send nothing to the sonar.
    EXPECT_TRUE(rig.link.Take().empty());
    EXPECT_EQ(combo.GetCurSel(), 2); // the operator's choice stays shown

    answer = VerificationConfigSwapDlg::kSwitchButton;
    driver.ChooseComboItem(SonarConfigSelection::kCombo, 0);
    EXPECT_EQ(asked, 2);
    // The command carries the 256 bytes of the chosen entry and not its index: entry 0 was filled
    // with '0'.
    const std::vector<Command> expected = {{201, 0, 0, 0, std::vector<std::uint8_t>(256, '0')}};
    EXPECT_EQ(rig.link.Take(), expected);
    // A switch is under way, so this choice raises no question and asked stays at 2.
    driver.ChooseComboItem(SonarConfigSelection::kCombo, 2); // waits for the sonar's next list
    EXPECT_EQ(asked, 2);

    // Done hides and keeps the open flag; Cancel clears it.
    driver.Click(platform::ui::IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(open);
    dialog.ShowWindow(platform::ui::SW_SHOW);
    driver.Close();
    EXPECT_FALSE(open);
    dialog.DestroyWindow();
}

} // namespace
} // namespace nerivade::test
