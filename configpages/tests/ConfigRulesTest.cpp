// The rules of the configuration dialogs without windows: typed numbers,
// replacement values, the trigger lists and the record dialogs' switches.

#include <gtest/gtest.h>

#include "configpages/ConfigRules.h"
#include "core/SubsystemSettings.h"
#include "recording/StorageSettings.h"

namespace nerivade {
namespace {

// The two readers differ only in the number base they accept. The cases pin where they part and
// where both refuse the text.
TEST(ConfigRules, TypedIntegersReadAsTheConversionsDo)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> i, d;
    };
    // "0x6A4" is 6*256 + 10*16 + 4 = 1700 for the first reader, while the decimal one stops at the
    // x and keeps 0. " 010" shows the blank skipped and the leading zero taken as octal, 8 against
    // 10.
    const Case cases[] = {
        {"0x6A4", 1700, 0}, {" 010", 8, 10}, {"12abc", 12, 12}, {"", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt}, {"inf", std::nullopt, std::nullopt},
        {"99999999999", 2147483647, 2147483647}, {"-5", -5, -5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadTypedInt(c.text), c.i) << c.text;
        EXPECT_EQ(ReadTypedDecimal(c.text), c.d) << c.text;
    }
}

TEST(ConfigRules, ReplacementValues)
{
    EXPECT_EQ(MarkNumberRule(1048499), 1048499);
    // One past the top falls to 0; it is not held at 1048499.
    EXPECT_EQ(MarkNumberRule(1048500), 0);
    EXPECT_EQ(MarkNumberRule(-1), 0);
    // 499 and 65001 are the nearest refused neighbours of the range. A port out of range is
    // replaced by 1600, not moved to the closer end.
    for (std::int64_t bad : {0LL, -3LL, 70000LL, 65001LL, 499LL})
        EXPECT_EQ(SonarPortRule(bad), 1600) << bad;
    EXPECT_EQ(SonarPortRule(65000), 65000);
    EXPECT_EQ(SonarPortRule(500), 500);
    // A step at either end stays there.
    EXPECT_EQ(StepInt(4000, +1, 0, 4000), 4000);
    EXPECT_EQ(StepInt(1, -1, 1, 8), 1);
    EXPECT_TRUE(SonarHostAcceptable("192.168.1.100"));
    for (const char* bad : {"", "host name", "a\tb", "x\x01"})
        EXPECT_FALSE(SonarHostAcceptable(bad)) << bad;
}

TEST(ConfigRules, TriggerItemsAndRepairs)
{
    // Trigger 0 and 1 decide the item alone, so the coupling 20 is ignored. Trigger 2 gives the
    // coupled subsystem's number, and 7 has no item.
    EXPECT_EQ(TriggerItemValue(0, 20), kTriggerInternal);
    EXPECT_EQ(TriggerItemValue(1, 20), kTriggerExternal);
    EXPECT_EQ(TriggerItemValue(2, 21), 21);
    EXPECT_EQ(TriggerItemValue(7, 0), std::nullopt);
    SubsystemSettings s;
    ApplyTriggerItem(s, 20);
    EXPECT_EQ(s.Trigger, 2);
    EXPECT_EQ(s.CouplingSystem, 20);
    // The same object is used again on purpose: the external item changes the trigger only, so the
    // 20 set by the call before must still be there.
    ApplyTriggerItem(s, kTriggerExternal);
    EXPECT_EQ(s.Trigger, 1);
    EXPECT_EQ(s.CouplingSystem, 20);
    // Couplings repaired, by the subsystem index they belong to.
    struct Repair {
        std::int32_t trigger, system;
        int index;
        bool repaired;
    } const repairs[] = {
        {2, 5, 1, true},   {2, 0, 1, false},  {2, 21, 1, false}, {2, 20, 1, true},  // low side-scan to itself
        {2, 21, 2, true},  {2, 20, 2, false}, {2, 0, 0, false},  {1, 21, 2, false}, // not coupled: left
    };
    // Both fields are overwritten on each pass, so no case depends on the one before. Index 1 may
    // not couple to 20 nor index 2 to 21, their own numbers.
    for (const Repair& r : repairs) {
        s.Trigger = r.trigger;
        s.CouplingSystem = r.system;
        EXPECT_EQ(CouplingNeedsRepair(s, r.index), r.repaired) << r.trigger << " " << r.system << " " << r.index;
    }
    EXPECT_EQ(LoneTriggerEntries(5).size(), 2u);
    EXPECT_EQ(LoneTriggerEntries(49).size(), 4u);
    EXPECT_EQ(LoneSubsystemIndex(30), 1);
    EXPECT_EQ(LoneSubsystemIndex(48), 0);
    // 257 survives only with the external trigger offered; 3 falls to 21 either way.
    EXPECT_EQ(TriggerMasterRule(kTriggerExternal, false), 21);
    EXPECT_EQ(TriggerMasterRule(kTriggerExternal, true), kTriggerExternal);
    EXPECT_EQ(TriggerMasterRule(3, true), 21);
}

TEST(ConfigRules, XtfOutputSwitchesByType)
{
    struct Case {
        int type;
        bool xtf, low, high;
    };
    // Ticked with every switch set beforehand but "A.xtf" clear.
    const Case cases[] = {{14, false, true, true}, {12, true, false, false}, {6, true, true, true},
                          {29, false, false, false}};
    for (const Case& c : cases) {
        StorageSettings s;
        // All three start set, so a switch found clear was cleared by the call. Type 29 loses all
        // of them although the box is ticked.
        s.SlotEnable[kSlotXtf] = s.SlotEnable[kSlotXtfLow] = s.SlotEnable[kSlotXtfHigh] = 1;
        ApplyXtfOutput(s, c.type, true);
        EXPECT_EQ(s.SlotEnable[kSlotXtf] != 0, c.xtf) << c.type;
        EXPECT_EQ(s.SlotEnable[kSlotXtfLow] != 0, c.low) << c.type;
        EXPECT_EQ(s.SlotEnable[kSlotXtfHigh] != 0, c.high) << c.type;
        EXPECT_EQ(s.SlotEnable[kSlotXtfA], 0);
    }
    StorageSettings h;
    // One of the three switches is enough for the box to show as ticked.
    h.SlotEnable[kSlotXtfHigh] = 1;
    EXPECT_TRUE(XtfOutputShown(h));
    EXPECT_TRUE(RecordBoxesFor(41).stave);
    EXPECT_FALSE(RecordBoxesFor(18).xtf);
    EXPECT_TRUE(RecordBoxesFor(4).xtf);
}

}  // namespace
}  // namespace nerivade
