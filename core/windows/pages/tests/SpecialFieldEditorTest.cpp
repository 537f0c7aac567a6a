// The special field editor on a store of the test's own: the header field
// table, the custom status file (missing, junk, without a channel) and an
// edit made without that file.

#include "core/windows/pages/SetupStatusEditSpecialDlg.h"
#include "platform/ui/DialogDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using E = SetupStatusEditSpecialDlg;

// The eight fields and how often the editor stored them.
struct FieldsHeld : CustomFieldStore {
    // Hands back whatever was stored last, so fields the editor has saved are what it reads the
    // next time it asks.
    StatusCustomFields GetCustomFields() override { return fields; }
    void SetCustomFields(const StatusCustomFields& f) override
    {
        // Each call replaces the eight fields as a whole and is counted, so a test can tell one
        // store from several.
        fields = f;
        ++stores;
    }
    StatusCustomFields fields;
    int stores = 0;
};

TEST(SpecialFieldEditor, TheHeaderFieldTableCodesSixteenBitFieldsOneAbove)
{
    const auto table = HeaderFieldTable();
    // Asserted rather than expected: the checks below index up to 95 and would read past the end
    // of a shorter table.
    ASSERT_EQ(table.size(), 96u); // 95 fields and the end
    // The entry labelled 016 carries 17, its number plus one, because it is a 16-bit field; the
    // 32-bit float labelled 044 keeps 44.
    EXPECT_EQ(table[4].value, 17);
    EXPECT_STREQ(table[4].label, "016-Int16: MSB1");
    EXPECT_EQ(table[18].value, 44);
    EXPECT_STREQ(table[18].label, "044-Flt32: KP");
    EXPECT_EQ(table[94].value, 239);
    EXPECT_EQ(table[95].label, nullptr);
}

TEST(SpecialFieldEditor, CustomStatusFilesMissingEmptyOrOddGiveSafeFields)
{
    const fs::path file = fs::temp_directory_path() / ("vantu-statuscustom-" + std::to_string(::getpid()) + ".ini");
    // The file has not been written yet, so this covers the missing file: an empty list and no
    // failure.
    EXPECT_TRUE(CustomFieldPresetNames(file.string()).empty());
    {
        std::ofstream out(file);
        out << "[Depth]\nField=137\nFormat=0.001,0,6,2|Depth % m\nChannel=2\nDescription=Depth\n"
            << "[NoChannel]\nField=44\nDescription=" << std::string(80, 'd') << "\n"
            << "[Junk]\nField=abc\nChannel=99999\nFormat=" << std::string(100, '%') << "\n";
        // These names add up to some 20000 characters, so a limit of 4000 leaves room for little
        // more than 400 of them.
        for (int i = 0; i < 2000; ++i)
            out << "[Section" << i << "]\n";
    }
    const std::vector<std::string> names = CustomFieldPresetNames(file.string());
    EXPECT_EQ(names[0], "Depth");
    EXPECT_LT(names.size(), 500u); // at most 4000 characters of names
    const CustomFieldPreset depth = ReadCustomFieldPreset(file.string(), "Depth");
    EXPECT_EQ(depth.Field, 137);
    EXPECT_EQ(depth.Channel, 2);
    EXPECT_EQ(depth.Format, "0.001,0,6,2|Depth % m");
    const CustomFieldPreset none = ReadCustomFieldPreset(file.string(), "NoChannel");
    // A section without a Channel line gives -1, which keeps "not given" apart from channel 0.
    EXPECT_EQ(none.Channel, -1);
    EXPECT_EQ(none.Description.size(), StatusCustomField::DescMax);
    const CustomFieldPreset junk = ReadCustomFieldPreset(file.string(), "Junk");
    EXPECT_EQ(junk.Field, 0);
    // 99999 is held to 255, while the unreadable number abc gives 0.
    EXPECT_EQ(junk.Channel, 255);
    EXPECT_EQ(junk.Format.size(), StatusCustomField::LabelMax);
    fs::remove(file);
}

TEST(SpecialFieldEditor, WithoutACustomStatusFileTheEditorStillStoresEachEdit)
{
    FieldsHeld store;
    E dialog(store, nullptr, (fs::temp_directory_path() / "vantu-no-such-file.ini").string());
    Dialog::SetModalHook([&](Dialog& d) {
        // Runs while DoModal is active and must end with a button that closes the dialog, or
        // DoModal would not return.
        EXPECT_EQ(d.GetListBox(E::IdPresets).GetCount(), 0);
        DialogDriver(d).Click(E::IdEnable);
        DialogDriver(d).Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(store.fields[0].Enable, 1);
    EXPECT_EQ(store.stores, 1);
}

} // namespace
} // namespace vantu::test
