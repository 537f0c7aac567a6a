// The page framework on real pages: the exchange routines in both
// directions, the poll state machine, the Enter flags and the set-up
// dialog's own refresh.
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/EnterFlags.h"
#include "core/windows/pages/PageExchange.h"
#include "vantu/windows/pages/SetupPage.h"

#include "core/windows/pages/tests/ScriptedChooser.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <list>
#include <memory>

namespace vantu::test {
namespace {

using namespace platform::ui;
using namespace platform::ui::tmpl;

// IdOther is a plain edit that the test page never exchanges. It gives the tests a place to move
// the focus or press Enter without touching data.
enum : int { IdInt = 1001, IdFloat = 1002, IdScaled = 1003, IdText = 1004, IdOther = 1005, IdSpin = 1006,
             IdChoice = 1100, IdCheck = 1200 };

// The spin at x 71 stands beside the integer edit, which ends at x 70. The same template serves
// both the property page and the set-up dialog.
const DialogTemplate kTestPage{900, "Test", 220, 110, kPage, {
    Edit(IdInt, 10, 10, 60, 12),
    Edit(IdFloat, 10, 26, 60, 12),
    Edit(IdScaled, 10, 42, 60, 12),
    Edit(IdText, 10, 58, 120, 12, Style::AutoHScroll),
    Edit(IdOther, 80, 10, 60, 12),
    Spin(IdSpin, 71, 10, 8, 12),
    DropList(IdChoice, 10, 74, 80, 60),
    AutoCheckBox(IdCheck, "On", 10, 92, 40, 10),
}};

// The data a page shows, with its owner's change count.
struct Record {
    std::int32_t number = 5;
    float level = 1.0f;
    // Held in thousandths: 1500 is shown as 1.500.
    std::int32_t shift = 0;
    std::string name = "a";
    // A value from the choice table, not a position in the list.
    std::int32_t choice = 2;
    // The check box stands for bit 2, so ticking it on an empty word gives 4.
    std::uint32_t flags = 0;
};

// Stands for the live data behind a page. Set raises the change count, by which pages notice that
// they must reload, and the number of stores. A test's own Set raises both as well, so tests note
// the number before they compare.
struct Owner {
    Record record;
    int changeCount = 0;
    int stores = 0;
    void Set(const Record& r)
    {
        record = r;
        ++changeCount;
        ++stores;
    }
};

// The entry with a null label ends the table and is not listed. Value 4 sits at position 2, which
// tells a stored value from a list position.
const PageChoice kChoices[] = {{1, "One"}, {2, "Two"}, {4, "Four"}, {0, nullptr}};

// A page with one control per kind of exchange. ExchangeData copies the owner's record, lets each
// routine move its field in the asked direction, and gives the copy back to the owner only if
// something counted. Unrouted, its controls do not store by themselves, so the tests can call the
// exchange routines directly.
class TestPage : public PropertyPage, public DoIOHandler {
public:
    explicit TestPage(Owner& owner, bool routed = true) : PropertyPage(kTestPage), owner_(owner)
    {
        if (routed)
            RouteStandardControls();
    }
    int GetChangeCount() override { return owner_.changeCount; }
    int ExchangeData(int toControls) override
    {
        // Without a window there are no controls to read; returning 0 reports no change and leaves
        // the record as it was.
        if (!HasWindow())
            return 0;
        ++exchanges[toControls & 1];
        // The routines work on this copy, so a pass that counts nothing leaves the owner's data
        // and its change count alone.
        Record r = owner_.record;
        ExchangeContext cx{0, this};
        PageExchangeInt(cx, toControls, IdInt, 0, 1000, &r.number);
        PageExchangeFloat(cx, toControls, IdFloat, 0.01f, 2000.0f, &r.level, 2);
        // The limits are in stored units: with three decimals, 9000000 is 9000.000 in the edit.
        PageExchangeScaled(cx, toControls, IdScaled, -9000000, 9000000, &r.shift, 3);
        PageExchangeString(cx, toControls, IdText, r.name, 80);
        PageExchangeValue(cx, toControls, IdChoice, kChoices, &r.choice);
        PageExchangeCheckBit(cx, toControls, IdCheck, &r.flags, 2);
        if (cx.changeCount) {
            owner_.Set(r);
            // Writes the accepted values back, so a clamped or unreadable entry is replaced by
            // what was stored. It must follow Set, because the exchange starts from the owner's
            // record.
            DoIO(1);
        }
        return cx.changeCount;
    }
    void OnPoll() override { ++polls; }
    // Counted apart from OnPoll, which also runs while the page is hidden.
    void OnPollVisible() override { ++visiblePolls; }
    Dialog* GetWindow() override { return this; }

    int exchanges[2] = {0, 0};
    int polls = 0, visiblePolls = 0;

private:
    Owner& owner_;
};

// A sheet shown with the page on its only tab.
struct Shown {
    // Creates and shows the sheet and handles the waiting messages, so the page has live controls
    // when the constructor returns. The page is declared before the sheet that points to it and
    // therefore outlives it.
    explicit Shown(Owner& owner, bool routed = true) : page(owner, routed), sheet("Sheet")
    {
        sheet.AddPage(&page);
        sheet.Create();
        sheet.ShowWindow(SW_SHOW);
        Application::PumpMessages();
    }
    ~Shown() { sheet.DestroyWindow(); }
    TestPage page;
    PropertySheet sheet;
};

// Flags of the test's own, set by the framework's key hook.
struct Flags {
    // Keeps the cookie that the destructor needs to remove the hook. Tests declare Flags ahead of
    // the pages, so the flags are still there while the windows are destroyed.
    Flags() { cookie = HookEnterFlags(page, second); }
    ~Flags()
    {
        if (cookie >= 0)
            Application::Instance()->RemoveKeyDownHook(cookie);
        // Drops the framework's pointers to the two flags before they go out of existence.
        UseEnterFlags(nullptr, nullptr);
    }
    std::atomic<int> page{0}, second{0};
    int cookie = -1;
};

TEST(PageExchange, IntegerEditsClampCountAndParseAsTheyShow)
{
    Owner owner;
    // Not routed, so typing into the edit cannot store through the page and disturb the counts
    // under test.
    Shown shown(owner, false);
    DialogDriver driver(shown.page);
    // The count is expected both as the return value and in the context. A differing entry adds
    // one and clamping adds another: -7 over 5 is a change, then a clamp to 0, which makes 2.
    struct Row {
        const char* text;
        int format;
        std::int32_t min, max, before;
        std::int32_t after;
        int counted;
        // A minimum above the maximum, as in 0 to -1 or 1 to 0, switches the range off. The full
        // 32 bits then count: ffffffff is stored as -1, and 4000000000 keeps its bit pattern in
        // the signed variable. Octal 17 is 8 + 7 = 15.
        const char* why;
    } rows[] = {
        {"12abc", PageSigned, 0, 1000, 5, 12, 1, "the numeric prefix"},
        {"abc", PageSigned, 0, 1000, 5, 5, 1, "unparsable: counted, kept"},
        {"", PageSigned, 0, 1000, 5, 5, 1, "empty: counted, kept"},
        {"5", PageSigned, 0, 1000, 5, 5, 0, "the same value"},
        {"1f", PageHex, 0, -1, 0, 31, 1, "hexadecimal"},
        {"0x1f", PageSigned, 0, 1000, 5, 0, 1, "a prefix in a decimal field reads 0"},
        {"1f", PageSigned, 0, 1000, 5, 1, 1, "hex digits in a decimal field"},
        {"-7", PageSigned, 0, 1000, 5, 0, 2, "clamped and stored"},
        {"99999999999", PageSigned, 0, 1000, 5, 1000, 2, "beyond 32 bits"},
        {"99999999999", PageSigned, 1, 0, 5, 2147483647, 1, "no range: 32-bit ceiling"},
        {"ffffffff", PageHex, 0, -1, 0, -1, 1, "full 32-bit hexadecimal range"},
        {"17", PageOctal, 0, 100, 0, 15, 1, "octal"},
        {"4000000000", PageUnsigned, 0, -1, 0, static_cast<std::int32_t>(4000000000u), 1, "unsigned"},
    };
    for (const Row& r : rows) {
        driver.Retype(IdInt, r.text);
        // A new context for each row, since the count in it adds up over calls.
        ExchangeContext cx{0, &shown.page};
        std::int32_t v = r.before;
        EXPECT_EQ(PageExchangeInt(cx, 0, IdInt, r.min, r.max, &v, r.format), r.counted) << r.why;
        EXPECT_EQ(cx.changeCount, r.counted) << r.why;
        EXPECT_EQ(v, r.after) << r.why;
    }
    // Writing clamps the variable and says so; the text shows the format.
    ExchangeContext cx{0, &shown.page};
    // 5000 lies above the limit of 1000, so the write itself changes the variable and returns 1.
    std::int32_t v = 5000;
    EXPECT_EQ(PageExchangeInt(cx, 1, IdInt, 0, 1000, &v), 1);
    EXPECT_EQ(v, 1000);
    EXPECT_EQ(shown.page.GetDlgItemText(IdInt), "1000");
    v = 31;
    PageExchangeInt(cx, 1, IdInt, 0, -1, &v, PageHex);
    EXPECT_EQ(shown.page.GetDlgItemText(IdInt), "1f");
    EXPECT_EQ(PageExchangeInt(cx, 2, IdInt, 0, 10, &v), 0) << "no such direction";
    std::int16_t s = 3;
    driver.Retype(IdInt, "40000");
    // 40000 is inside the given range but does not fit 16 bits, so it ends at 32767 and counts
    // both as changed and as clamped.
    EXPECT_EQ(PageExchangeShort(cx, 0, IdInt, -100000, 100000, &s), 2);
    EXPECT_EQ(s, 32767);
}

TEST(PageExchange, ScaledFloatAndTextEdits)
{
    Owner owner;
    Shown shown(owner, false);
    DialogDriver driver(shown.page);
    struct FloatRow {
        const char* text;
        float before, after;
        // The typed number is first brought to two decimals: 1.2300001 equals the stored 1.23 and
        // counts nothing. 0 and 5000 count twice, for the change and for the clamp. 1e40 is too
        // large for a float and still ends at 2000.
        int counted;
    } floats[] = {
        {"1.234", 0.0f, 1.23f, 1},
        {"1.2300001", 1.23f, 1.23f, 0},
        {"0", 5.0f, 0.01f, 2},
        {"5000", 5.0f, 2000.0f, 2},
        {"abc", 5.0f, 5.0f, 1},
        {"1e40", 5.0f, 2000.0f, 2},
    };
    for (const FloatRow& r : floats) {
        driver.Retype(IdFloat, r.text);
        ExchangeContext cx{0, &shown.page};
        float v = r.before;
        EXPECT_EQ(PageExchangeFloat(cx, 0, IdFloat, 0.01f, 2000.0f, &v, 2), r.counted) << r.text;
        EXPECT_FLOAT_EQ(v, r.after) << r.text;
    }
    ExchangeContext cx{0, &shown.page};
    float f = 3000.0f;
    // 3000 is over the limit, so writing clamps the variable and counts, as for integers.
    EXPECT_EQ(PageExchangeFloat(cx, 1, IdFloat, 0.01f, 2000.0f, &f, 2), 1);
    EXPECT_EQ(cx.changeCount, 1) << "writing a float can count";
    EXPECT_EQ(shown.page.GetDlgItemText(IdFloat), "2000.00");

    std::int32_t shift = 0;
    driver.Retype(IdScaled, "1.5");
    // The context still holds 1 from the float write, yet the result is 1 again: each routine
    // returns its own count, not the running total.
    EXPECT_EQ(PageExchangeScaled(cx, 0, IdScaled, -9000000, 9000000, &shift, 3), 1);
    EXPECT_EQ(shift, 1500);
    driver.Retype(IdScaled, "-0.0005");
    // -0.0005 is -0.5 thousandths, which rounds to -1 and not to 0.
    PageExchangeScaled(cx, 0, IdScaled, -9000000, 9000000, &shift, 3);
    EXPECT_EQ(shift, -1) << "half away from zero";
    shift = 1500;
    PageExchangeScaled(cx, 1, IdScaled, -9000000, 9000000, &shift, 3);
    EXPECT_EQ(shown.page.GetDlgItemText(IdScaled), "1.500");

    std::string name = "old";
    driver.Retype(IdText, std::string(300, 'x'));
    EXPECT_EQ(PageExchangeString(cx, 0, IdText, name, 80), 1);
    // A size of 80 keeps 78 characters, two fewer than the size.
    EXPECT_EQ(name, std::string(78, 'x'));
    // The edit still holds 300 characters; the comparison is made after the cut, so a long text
    // does not store again at each pass.
    EXPECT_EQ(PageExchangeString(cx, 0, IdText, name, 80), 0) << "the same text stores nothing";
    std::string longer;
    // This form takes no size and passes the whole text through.
    EXPECT_EQ(PageExchangeText(cx, 0, IdText, longer), 1);
    EXPECT_EQ(longer.size(), 300u);
}

TEST(PageExchange, CombosRefillByTheirRulesAndKeepUnknownValues)
{
    Owner owner;
    Shown shown(owner, false);
    ComboBoxCtrl combo = shown.page.GetComboBox(IdChoice);
    ExchangeContext cx{0, &shown.page};
    std::int32_t v = 4;
    PageExchangeValue(cx, 1, IdChoice, kChoices, &v);
    // Three entries, because the terminating row is not added; value 4 is then selected at
    // position 2.
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // A label differing refills the full form, not the basic one.
    const PageChoice renamed[] = {{1, "Uno"}, {2, "Two"}, {4, "Four"}, {0, nullptr}};
    PageExchangeValueBasic(cx, 1, IdChoice, renamed, &v);
    EXPECT_EQ(combo.GetLBText(0), "One");
    PageExchangeValue(cx, 1, IdChoice, renamed, &v);
    EXPECT_EQ(combo.GetLBText(0), "Uno");
    // A value not in the table shows no selection and is left alone.
    v = 3;
    PageExchangeValue(cx, 1, IdChoice, kChoices, &v);
    EXPECT_EQ(combo.GetCurSel(), -1);
    // Reading with no selection returns 0 and keeps the 3, so a value unknown to the table
    // survives a pass over the page.
    EXPECT_EQ(PageExchangeValue(cx, 0, IdChoice, kChoices, &v), 0);
    EXPECT_EQ(v, 3);
    combo.SetCurSel(1);
    EXPECT_EQ(PageExchangeValue(cx, 0, IdChoice, kChoices, &v), 1);
    EXPECT_EQ(v, 2);
    std::int8_t small = 1;
    // The combo is still at position 1, whose value 2 now goes into an 8-bit variable.
    EXPECT_EQ(PageExchangeValueShort(cx, 0, IdChoice, kChoices, &small), 1);
    EXPECT_EQ(small, 2);

    // Check boxes: bits and booleans, the third state reading as checked.
    std::uint32_t flags = 0x1;
    // Only bit 0 is set, so the box for bit 2 must show unchecked.
    PageExchangeCheckBit(cx, 1, IdCheck, &flags, 2);
    EXPECT_EQ(shown.page.IsDlgButtonChecked(IdCheck), BST_UNCHECKED);
    shown.page.CheckDlgButton(IdCheck, BST_INDETERMINATE);
    EXPECT_EQ(PageExchangeCheckBit(cx, 0, IdCheck, &flags, 2), 1);
    // Reading sets bit 2 and keeps bit 0: 0x1 with 0x4 makes 0x5.
    EXPECT_EQ(flags, 0x5u);
    std::int32_t on = 7;
    PageExchangeCheckBool(cx, 1, IdCheck, &on);
    EXPECT_EQ(shown.page.IsDlgButtonChecked(IdCheck), BST_CHECKED);
    // The 7 counts as equal to a checked box, so reading does not rewrite it as 1.
    EXPECT_EQ(PageExchangeCheckBool(cx, 0, IdCheck, &on), 0) << "above 1 reads as checked";
    shown.page.CheckDlgButton(IdCheck, BST_UNCHECKED);
    EXPECT_EQ(PageExchangeCheckBool(cx, 0, IdCheck, &on), 1);
    EXPECT_EQ(on, 0);

    std::int32_t radio = -1, setting = 9;
    // Towards the controls, the setting 9 is limited to the highest choice 3 and the clamp is
    // counted. In the other direction the radio's value is copied into the setting.
    EXPECT_EQ(PageExchangeClampedInt(cx, 1, &radio, 3, &setting), 1);
    EXPECT_EQ(radio, 3);
    radio = 1;
    EXPECT_EQ(PageExchangeClampedInt(cx, 0, &radio, 3, &setting), 1);
    EXPECT_EQ(setting, 1);
}

TEST(PageExchange, LatitudeLongitudeTextsAndPairs)
{
    // The second argument is the number of units in a minute: 1234567 / 10000 is 123.4567 minutes,
    // or 2 degrees 3.4567 minutes. The sign picks the letter, N or S here and E or W in the other
    // function.
    EXPECT_EQ(FormatThousandths(-1234567, 10000), "2:03.4567 S ");
    EXPECT_EQ(FormatThousandthsTo(1234567, 10000), "2:03.4567 E ");
    EXPECT_EQ(FormatThousandths(1234567, 100), "2:03.4567 N ") << "below 1000 units: 10000";
    EXPECT_EQ(FormatThousandthsTo(-12345678, 100000), "2:03.45678 W ");
    // With a scale of 1 the number is not an angle but plain thousandths, padded on the left.
    EXPECT_EQ(FormatThousandths(12345, 1), "   12.345");
    // Letters may be in either case, but both must be present; minutes of 60 and far too large
    // degrees are refused. 1:00.5 is 60.5 minutes, hence 605000. For refused texts a and b are not
    // compared.
    struct Row {
        const char* text;
        bool parsed;
        std::int32_t a, b;
    } rows[] = {
        {"2:03.4567 S 1:00.0000 W ", true, -1234567, -600000},
        {"2:03.4567 n 1:00.5 e", true, 1234567, 605000},
        {"2:03.4567 1:00", false, 0, 0},
        {"2:60.0000 N 1:00.0000 E ", false, 0, 0},
        {"abc", false, 0, 0},
        {"99999:00.0 N 0:00.0 N", false, 0, 0},
    };
    for (const Row& r : rows) {
        auto pair = ParseLatLongPair(r.text, 10000);
        ASSERT_EQ(pair.has_value(), r.parsed) << r.text;
        if (pair) {
            EXPECT_EQ(pair->first, r.a) << r.text;
            EXPECT_EQ(pair->second, r.b) << r.text;
        }
    }

    Owner owner;
    Shown shown(owner, false);
    DialogDriver driver(shown.page);
    ExchangeContext cx{0, &shown.page};
    std::int32_t a = 10, b = 20;
    driver.Retype(IdText, "30 5");
    // A pair of numbers is put in ascending order, so the smaller lands in the first variable
    // whatever the typing order.
    EXPECT_EQ(PageExchangeTypedValue(cx, 0, IdText, PagePair::Ints, &a, &b), 1);
    EXPECT_EQ(a, 5) << "ascending";
    EXPECT_EQ(b, 30);
    driver.Retype(IdText, "2.5 1.25");
    // For scaled pairs the last argument is the number of decimals: 2.5 and 1.25 become 250 and
    // 125, then change places.
    EXPECT_EQ(PageExchangeTypedValue(cx, 0, IdText, PagePair::Scaled, &a, &b, 2), 1);
    EXPECT_EQ(a, 125);
    EXPECT_EQ(b, 250);
    PageExchangeTypedValue(cx, 1, IdText, PagePair::Scaled, &a, &b, 2);
    EXPECT_EQ(shown.page.GetDlgItemText(IdText), "1.25 2.50");
    driver.Retype(IdText, "1:00.0000 N 2:00.0000 W ");
    // For positions the last argument is the units per minute: 60 minutes make 600000, and 120
    // minutes west make -1200000. Sorting would swap latitude and longitude.
    EXPECT_EQ(PageExchangeTypedValue(cx, 0, IdText, PagePair::Position, &a, &b, 10000), 1);
    EXPECT_EQ(a, 600000) << "a position keeps its order";
    EXPECT_EQ(b, -1200000);
    driver.Retype(IdText, "nonsense");
    // Text that cannot be read still counts as a change, but both variables keep their values, and
    // the write that follows restores the text.
    EXPECT_EQ(PageExchangeTypedValue(cx, 0, IdText, PagePair::Position, &a, &b, 10000), 1);
    EXPECT_EQ(a, 600000);
    PageExchangeTypedValue(cx, 1, IdText, PagePair::Position, &a, &b, 10000);
    EXPECT_EQ(shown.page.GetDlgItemText(IdText), "1:00.0000 N 2:00.0000 W ");
}

TEST(PageExchange, BitsListsAndChosenPaths)
{
    std::uint8_t bytes[2] = {0, 0};
    // Bits are numbered through the array: bit 9 is bit 1 of the second byte, value 2.
    BitSetTo(bytes, 9, 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(BitTest(bytes, 9), 1);
    BitSetTo(bytes, 9, 0);
    EXPECT_EQ(BitTest(bytes, 9), 0);
    std::list<int> items{4, 5, 6};
    EXPECT_EQ(PageListItemAt(items, 2), 6);
    // An index equal to the number of items is already out of range and throws; it does not return
    // the last item.
    EXPECT_THROW(PageListItemAt(items, 3), std::out_of_range);

    struct Row {
        const char* working;
        const char* chosen;
        bool cut;
        // The working folder is matched without regard to case and only at a whole folder name, so
        // /tmp/workshop is not below /tmp/work. The extension goes only when cutting is asked for
        // and it matches in full: .JPG is dropped, .jpgx stays.
        const char* result;
    } rows[] = {
        {"C:\\DATA", "c:\\data\\run\\a.jpg", true, "run\\a"},
        {"/tmp/Work", "/tmp/work/run/b.JPG", true, "run/b"},
        {"/tmp/work", "/tmp/workshop/c.jpg", true, "/tmp/workshop/c"},
        {"/tmp/work", "/tmp/work/d.jpg", false, "d.jpg"},
        {"/tmp/work", "/tmp/work/e.jpgx", true, "e.jpgx"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BrowsePathResult(r.chosen, r.working, "jpg", r.cut), r.result) << r.chosen;
}

TEST(PageFramework, PollLoadsStoresPendingSpinsOnceAndReloadsOnCount)
{
    Owner owner;
    Shown shown(owner);
    TestPage& page = shown.page;
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(IdInt), "5") << "the first poll loads at count 0";
    EXPECT_EQ(page.visiblePolls, 1);

    // A spin stores at the next poll only, once.
    page.SetDlgItemText(IdInt, "6");
    // The click by itself marks a store as pending; the record must not change until the poll.
    DialogDriver(page).ClickSpin(IdSpin, true);
    EXPECT_EQ(page.storePending, 1);
    EXPECT_EQ(owner.stores, 0);
    page.Poll();
    EXPECT_EQ(page.storePending, 0);
    // The number is noted and not fixed at 1; what matters is that two more polls do not raise it,
    // because the pending mark was cleared.
    const int stored = owner.stores;
    EXPECT_GE(stored, 1);
    page.Poll();
    page.Poll();
    EXPECT_EQ(owner.stores, stored);

    // The owner's count moving elsewhere reloads the controls.
    Record r = owner.record;
    r.number = 77;
    // Set stands for a change from outside the page: the count moves, and the next poll must
    // replace the text in the edit.
    owner.Set(r);
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(IdInt), "77");

    // Hidden: OnPoll runs, nothing else.
    shown.sheet.ShowWindow(SW_HIDE);
    r.number = 78;
    owner.Set(r);
    // Noted before the poll so that its effect can be told apart: the general hook runs once more,
    // while the record's 78 stays out of the hidden controls.
    const int visible = page.visiblePolls, polls = page.polls;
    page.Poll();
    EXPECT_EQ(page.polls, polls + 1);
    EXPECT_EQ(page.visiblePolls, visible);
    EXPECT_EQ(page.GetDlgItemText(IdInt), "77");
}

TEST(PageFramework, EditsStoreOnEnterOrFocusLossOnly)
{
    Flags flags;
    Owner owner;
    Shown shown(owner);
    TestPage& page = shown.page;
    DialogDriver driver(page);
    // Loads the controls first, so the entries below are compared with a page that already shows
    // its data.
    page.Poll();
    driver.Retype(IdInt, "150");
    EXPECT_EQ(owner.record.number, 5) << "typing alone stores nothing";
    // Enter arms the flag through the key hook, and the page takes it when it stores; a flag left
    // set would commit the next keystroke as well.
    driver.PressKey(IdInt, VK_RETURN);
    EXPECT_EQ(owner.record.number, 150) << "Enter stores at once";
    EXPECT_EQ(flags.page, 0) << "the page took its flag";

    driver.Retype(IdInt, "160");
    // Moving to an edit that is not exchanged shows that losing the focus is enough to store.
    driver.Focus(IdOther);
    EXPECT_EQ(owner.record.number, 160) << "leaving the edit stores";

    // An Enter pressed elsewhere arms the flags; an edit gaining the focus
    // clears them, so the first keystroke typed into it is not committed.
    Owner other;
    Shown elsewhere(other, false);
    // This page is not routed, so nothing on it takes the flags and both stay at 1.
    DialogDriver(elsewhere.page).PressKey(IdOther, VK_RETURN);
    EXPECT_EQ(flags.page, 1);
    EXPECT_EQ(flags.second, 1);
    driver.Focus(IdScaled);
    driver.Type(IdScaled, "7");
    // With the flag still armed, the single 7 would have been stored as 7000 thousandths.
    EXPECT_EQ(owner.record.shift, 0);
    EXPECT_EQ(flags.page, 0);

    // Bad text never reaches the data; the control shows the last good value.
    driver.Retype(IdInt, "abc");
    driver.PressKey(IdInt, VK_RETURN);
    // "abc" counts as a change, so the page stores its unchanged 160 and the write-back puts that
    // number over the bad text.
    EXPECT_EQ(owner.record.number, 160);
    EXPECT_EQ(page.GetDlgItemText(IdInt), "160");
    // Picks by position: position 2 in the list holds the value 4.
    driver.ChooseComboItem(IdChoice, 2);
    EXPECT_EQ(owner.record.choice, 4) << "a pick stores";
    driver.Click(IdCheck);
    EXPECT_EQ(owner.record.flags, 4u) << "a click stores";
}

TEST(PageFramework, AFirstVisitAfterAnEnterElsewhereStoresNothing)
{
    // An Enter that closed another dialog leaves the flags armed; loading
    // the controls raises their text changes, which must not store the
    // controls not yet filled.
    Flags flags;
    flags.page = 1;
    // Both flags are set before the page exists, so they are armed throughout its creation and
    // first load.
    flags.second = 1;
    Owner owner;
    // Differs from the record's default, so a store made from an edit that is still empty would be
    // noticed.
    owner.record.name = "SonarData";
    Shown shown(owner);
    shown.page.Poll();
    // No store at all is expected, not merely an unchanged record, since storing equal values
    // would still move the owner's count.
    EXPECT_EQ(owner.stores, 0);
    EXPECT_EQ(owner.record.name, "SonarData");
    EXPECT_EQ(owner.record.number, 5);
    EXPECT_EQ(shown.page.GetDlgItemText(IdText), "SonarData");
    EXPECT_EQ(shown.page.GetDlgItemText(IdFloat), "1.00");
    // The operator's own Enter in an edit still stores.
    DialogDriver driver(shown.page);
    driver.Retype(IdInt, "150");
    driver.PressKey(IdInt, VK_RETURN);
    EXPECT_EQ(owner.record.number, 150);
    EXPECT_EQ(owner.record.name, "SonarData");
}

// A set-up dialog over the same record.
class TestSetupDialog : public SetupDialog {
public:
    explicit TestSetupDialog(Owner& owner) : SetupDialog(kTestPage), owner_(owner) { RouteSetupControls(); }
    int Exchange(int toControls) override
    {
        Record r = owner_.record;
        ExchangeContext cx{0, this};
        PageExchangeInt(cx, toControls, IdInt, 0, 1000, &r.number);
        // Notes the count that the controls now reflect. After a store, the nested Exchange(1)
        // comes through here again with the raised count, so the dialog does not take its own
        // store for a change from outside.
        RememberOwnerCount();
        if (cx.changeCount) {
            owner_.Set(r);
            // Runs after Set, so it starts from the accepted record and shows the clamped number.
            Exchange(1);
        }
        return cx.changeCount;
    }
    int OwnerChangeCount() override { return owner_.changeCount; }
    void OnRefresh() override { ++refreshes; }
    int refreshes = 0;

private:
    Owner& owner_;
};

TEST(PageFramework, SetupDialogRefreshesItselfAndStoresSpinsAtItsRefresh)
{
    Owner owner;
    TestSetupDialog dialog(owner);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(dialog.GetDlgItemText(IdInt), "5") << "filled when it starts";
    Record r = owner.record;
    r.number = 42;
    owner.Set(r);
    // Waits on the dialog's own timer with an upper bound; nothing here calls Refresh, so the new
    // text shows that the timer works.
    EXPECT_TRUE(Application::PumpUntil([&] { return dialog.GetDlgItemText(IdInt) == "42"; },
                                       platform::testing::kEventBound));
    // A spin is stored by the next refresh, not before.
    dialog.KillTimer(SetupDialog::RefreshTimer);
    // The timer is stopped by now, so no timed refresh can store the 43 before the checks.
    dialog.SetDlgItemText(IdInt, "43");
    DialogDriver(dialog).ClickSpin(IdSpin, true);
    EXPECT_EQ(dialog.PendingStore(), 1);
    EXPECT_EQ(owner.record.number, 42);
    // A refresh with a store pending reads the controls into the record; reloading first would
    // overwrite the 43 with 42.
    dialog.Refresh();
    EXPECT_EQ(owner.record.number, 43);
    EXPECT_EQ(dialog.PendingStore(), 0);
    // Hidden: no refresh work.
    dialog.ShowWindow(SW_HIDE);
    const int refreshes = dialog.refreshes;
    // The hook's count must stand still, because a hidden dialog leaves the refresh early.
    dialog.Refresh();
    EXPECT_EQ(dialog.refreshes, refreshes);
    dialog.DestroyWindow();
}

TEST(PageFramework, BrowsingPutsTheChosenFileIntoTheEditAndStores)
{
    // Answers in place of a real file dialog and keeps what it was asked, so the test can check
    // both directions.
    auto chooser = std::make_shared<ScriptedChooser>();
    const auto before = SetChoosers(chooser);
    Owner owner;
    Shown shown(owner);
    TestPage& page = shown.page;
    page.Poll();
    // The present text gives the chooser its start: the part before the last separator is the
    // folder, the rest the name.
    page.SetDlgItemText(IdText, "sub\\old.jpg");
    // Below the working folder and with an upper-case extension, so the result exercises both the
    // relative path and the cut.
    chooser->answer = FileDialogResult{(std::filesystem::current_path() / "run").string(), {"a.JPG"}};
    EXPECT_TRUE(page.BrowseForFile(IdText, true, nullptr, "Pick", "Images", "jpg", true));
    EXPECT_EQ(chooser->asked.initialFolder, "sub");
    EXPECT_EQ(chooser->asked.initialName, "old.jpg");
    EXPECT_EQ(chooser->asked.title, "Pick");
    ASSERT_EQ(chooser->asked.filters.size(), 1u);
    EXPECT_EQ(chooser->asked.filters[0].second, "*.jpg");
    EXPECT_TRUE(chooser->asked.flags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(owner.record.name, "run/a") << "relative to the working folder, without the extension";

    // Several files: the list gets them, the edit the folder.
    BrowseFileList list;
    // A folder and two names; the edit can hold one text, so it receives the folder with a closing
    // separator and the list takes the names.
    chooser->answer = FileDialogResult{"/data", {"1.qdx", "2.qdx"}};
    EXPECT_TRUE(page.BrowseForFile(IdText, false, &list, "Pick", "Data", "qdx", false));
    EXPECT_EQ(list.names.size(), 2u);
    EXPECT_EQ(owner.record.name, "/data\\");
    // Cancel: the edit stays, the list is emptied.
    chooser->answer.reset();
    // The list still holds two names from the last call and has to be emptied on cancel, or a
    // caller would take the old choice for a new one.
    EXPECT_FALSE(page.BrowseForFile(IdText, false, &list, "Pick", "Data", "qdx", false));
    EXPECT_TRUE(list.names.empty());
    EXPECT_EQ(page.GetDlgItemText(IdText), "/data\\");
    // Puts the former chooser back, so later tests do not get this one.
    SetChoosers(before);
}

} // namespace
} // namespace vantu::test
