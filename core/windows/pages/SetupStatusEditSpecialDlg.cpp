/*
 * Edits one entry of a set of custom status fields, with fieldNumber_ naming the entry on show.
 * Control events lead to Exchange(0), which takes a copy of the fields from the store, reads the
 * controls into it and, when something counted, stores the copy and reloads the controls through
 * Exchange(1). The spin button changes the number and the preset list changes the stored entry;
 * both then reload the same way. The dialog keeps no fields between events, only the number, so
 * what it shows comes from the store.
 */
#include "core/windows/pages/SetupStatusEditSpecialDlg.h"

#include "platform/profile/Profile.h"
#include "platform/ui/DialogTemplate.h"

#include <algorithm>
#include <cstdlib>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using D = SetupStatusEditSpecialDlg;

namespace {

// An even value is the position of a four-byte field; an odd one means a 16-bit field or word one
// byte lower: 115 stands for position 114, but 116 for position 116. Values must differ between
// the labelled entries, since the combo box finds its entry by value, and must not pass MaxOffset,
// where the offset is clamped; the last field sits on that limit.
const PageChoice kHeaderFields[] = {
    {0, "000-Int32: Time Since 1970"},
    {4, "004-Int32: Start Depth"},
    {8, "008-Int32: Ping Number"},
    {12, "012-Int32: Channel Number"},
    {17, "016-Int16: MSB1"},
    {19, "018-Int16: LSB1"},
    {21, "020-Int16: LSB2"},
    {23, "022-Int16: Unused1A"},
    {25, "024-Int16: Unused1B"},
    {27, "026-Int16: Unused1C"},
    {29, "028-Int16: Trace ID Code"},
    {31, "030-Int16: Validity Flags"},
    {33, "032-Int16: Reserved1"},
    {35, "034-Int16: Data Format"},
    {37, "036-Int16: NMEA AntennaeR"},
    {39, "038-Int16: NMEA AntennaeO"},
    {41, "040-Int16: AttitudeMilliseconds"},
    {43, "042-Int16: NavFixMilliseconds"},
    {44, "044-Flt32: KP"},
    {48, "048-Int32: Reserved3A"},
    {52, "052-Int32: Reserved3B"},
    {56, "056-Int32: Reserved3C"},
    {60, "060-Int32: Reserved3AD"},
    {64, "064-Flt32: PulseGenInfo0"},
    {68, "068-Flt32: PulseGenInfo1"},
    {72, "072-Int32: Source CoordX (Meters or Seconds of Arc"},
    {76, "076-Int32: Source CoordY (Meters or Seconds of Arc"},
    {80, "080-Int32: Group CoordX (MM or 10000 * Min of Arc"},
    {84, "084-Int32: Group CoordY (MM or 10000 * Min of Arc"},
    {89, "088-Int16: Coord Units"},
    {91, "090-Chars: Annotation Word 0"},
    {93, "092-Chars: Annotation Word 1"},
    {95, "094-Chars: Annotation Word 2"},
    {97, "096-Chars: Annotation Word 3"},
    {99, "098-Chars: Annotation Word 4"},
    {101, "100-Chars: Annotation Word 5"},
    {103, "102-Chars: Annotation Word 6"},
    {105, "104-Chars: Annotation Word 7"},
    {107, "106-Chars: Annotation Word 8"},
    {109, "108-Chars: Annotation Word 9"},
    {111, "110-Chars: Annotation Word 10"},
    {113, "112-Chars: Annotation Word 11"},
    {115, "114-Int16: Samples"},
    {116, "116-Int32: Sample Interval in NS"},
    {121, "120-Int16: ADC Gain"},
    {123, "122-Int16: Pulse Power (0-100)"},
    {125, "124-Int16: Reserved3A"},
    {127, "126-Int16: Start Freq 10 * Hz"},
    {129, "128-Int16: End Freq 10 * Hz"},
    {131, "130-Int16: Sweep Length MS"},
    {132, "132-Int32: Pressure PSI * 1000"},
    {136, "136-Int32: Depth mM"},
    {141, "140-Int16: Alias Freq"},
    {143, "142-Int16: Pulse ID"},
    {144, "144-Int32: Altitude"},
    {148, "148-Float: Sound Speed"},
    {152, "152-Float: MixerFrequency"},
    {157, "156-Int16: Year (CPU Time)"},
    {159, "158-Int16: Day"},
    {161, "160-Int16: Hour"},
    {163, "162-Int16: Minute"},
    {165, "164-Int16: Second"},
    {167, "166-Int16: Time Basis"},
    {169, "168-Int16: Weighting Factor"},
    {171, "170-Int16: Num of Pulses"},
    {173, "172-Int16: Heading 100 * Degrees"},
    {175, "174-Int16: Pitch 180 Degrees / 32768"},
    {177, "176-Int16: Roll 180 Degrees / 32768"},
    {179, "178-Int16: Temperature 10 * Deg C"},
    {181, "180-Int16: Heave Compensation Samples"},
    {183, "182-Int16: Trigger Source"},
    {185, "184-Int16: Mark Number"},
    {187, "186-Int16: NMEA Hour"},
    {189, "188-Int16: NMEA Minute"},
    {191, "190-Int16: NMEA Second"},
    {193, "192-Int16: NMEA Course"},
    {195, "194-Int16: NMEA Speed"},
    {197, "196-Int16: NMEA Day"},
    {199, "198-Int16: NMEA Year"},
    {200, "200-Int32: Milliseconds Today"},
    {205, "204-Int16: ADC Max"},
    {207, "206-Int16: Cal Const"},
    {209, "208-Int16: Vehicle ID"},
    {211, "210-Chars: Software Version Word 0"},
    {213, "212-Chars: Software Version Word 1"},
    {215, "214-Chars: Software Version Word 2"},
    {216, "216-Int32: Spherical Correction"},
    {221, "220-Int16: Packet Number"},
    {223, "222-Int16: ADC Decimation PRE (1)"},
    {225, "224-Int16: ADC Decimation POST (2)"},
    {227, "226-Int16: Water Temperature"},
    {228, "228-Flt32: Layback Float"},
    {232, "232-Int32: FoundBottomOffset"},
    {237, "236-Int16: Cable Out"},
    {239, "238-Int16: PulseGenType"},    {0, nullptr},
};

// There is no Cancel button: changes reach the store as they are made, so closing the dialog takes
// nothing back.
const DialogTemplate kEditor{D::DialogId, "Special Field Editor", 300, 196, kPopupWithClose, {
    Label("Field Number:", 6, 8, 60, 8), Edit(D::IdField, 70, 6, 30, 12), Spin(D::IdFieldSpin, 101, 6, 10, 12),
    AutoCheckBox(D::IdEnable, "Enable", 120, 7, 50, 10),
    AutoCheckBox(D::IdExpert, "Expert Edit Mode", 190, 7, 100, 10),
    Label("Description:", 6, 26, 60, 8), Edit(D::IdDescription, 70, 24, 150, 12, Style::AutoHScroll),
    Label("Offset:", 6, 44, 60, 8), Edit(D::IdOffset, 70, 42, 30, 12),
    DropList(D::IdOffsetChoice, 106, 42, 188, 140),
    Label("Format:", 6, 62, 60, 8), Edit(D::IdFormat, 70, 60, 150, 12, Style::AutoHScroll),
    Label("Channel:", 6, 80, 60, 8), Edit(D::IdChannel, 70, 78, 30, 12),
    Label("Format field example: J,K,L,M|S % or J,K,L,M|S %F (J gain, K offset, L width, M decimals; "
          "the value goes in place of %)", 6, 98, 288, 20),
    Label("Choose Field From:", 6, 124, 70, 8), ListBox(D::IdPresets, 80, 122, 150, 50),
    DefPushButton(IDOK, "OK", 244, 174, 50, 14),
}};

constexpr std::size_t kNamesMax = 4000;

// The fallback serves only when the text is empty; text that is no number reads as 0.
std::int32_t ReadInt(const std::string& file, const std::string& section, const char* key, std::int32_t fallback)
{
    const std::string text = platform::profile::GetPrivateProfileString(section, key, "", file);
    if (text.empty())
        return fallback;
    // Base 0 lets the prefix choose the notation: "0x10" reads as 16 and "010" as 8.
    const long long v = std::strtoll(text.c_str(), nullptr, 0);
    // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of turning negative.
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// The span includes the closing entry, so a walk over it must stop at the null label.
std::span<const PageChoice> HeaderFieldTable() { return kHeaderFields; }

std::vector<std::string> CustomFieldPresetNames(const std::string& file)
{
    std::vector<std::string> names;
    std::size_t used = 0;
    for (std::string& name : platform::profile::GetPrivateProfileSectionNames(file)) {
        // Each name costs its length plus one: 40 names of 99 characters use exactly 4000 and are
        // kept, and a further one ends the list. Names are kept whole, and a shorter name after
        // the one that did not fit is not tried.
        used += name.size() + 1;
        if (used > kNamesMax)
            break;
        names.push_back(std::move(name));
    }
    return names;
}

CustomFieldPreset ReadCustomFieldPreset(const std::string& file, const std::string& section)
{
    CustomFieldPreset p;
    // A Field of 300 becomes 239, which keeps the result within what the offset edit accepts. A
    // missing Channel gives -1, the lowest value the channel edit takes.
    p.Field = std::clamp(ReadInt(file, section, "Field", 0), 0, D::MaxOffset);
    p.Channel = std::clamp(ReadInt(file, section, "Channel", -1), -1, 255);
    p.Format = platform::profile::GetPrivateProfileString(section, "Format", "", file).substr(0, StatusCustomField::LabelMax);
    p.Description =
        platform::profile::GetPrivateProfileString(section, "Description", "", file).substr(0, StatusCustomField::DescMax);
    return p;
}

SetupStatusEditSpecialDlg::SetupStatusEditSpecialDlg(CustomFieldStore& store, Window* parent, std::string presetFile)
    : Dialog(kEditor, parent), store_(store), presetFile_(std::move(presetFile))
{
    // Leaving the number edit runs the same exchange as the other controls; Exchange reads the
    // number first and so tells a move to another entry from a change within one.
    On(EN_KILLFOCUS, IdField, [this] { Exchange(0); });
    On(UDN_DELTAPOS, IdFieldSpin, [this](Notification& n) { OnSpin(n.delta); });
    On(LBN_SELCHANGE, IdPresets, [this] { OnPreset(); });
    On(CBN_CLOSEUP, IdOffsetChoice, [this] { Exchange(0); });
    // Only enables or disables the four edits; nothing is stored. The offset list, the switch and
    // the presets work in either mode.
    On(BN_CLICKED, IdExpert, [this] {
        const bool expert = GetButton(IdExpert).GetCheck() != 0;
        for (int id : {IdFormat, IdDescription, IdOffset, IdChannel})
            GetDlgItem(id).EnableWindow(expert);
    });
    On(BN_CLICKED, IdEnable, [this] { Exchange(0); });
    for (int id : {IdDescription, IdOffset, IdFormat, IdChannel})
        On(EN_KILLFOCUS, id, [this] { Exchange(0); });
}

bool SetupStatusEditSpecialDlg::OnInitDialog()
{
    const bool r = Dialog::OnInitDialog();
    ListBoxCtrl list = GetListBox(IdPresets);
    // The names are read once, as the dialog opens, whereas a section's content is read again on
    // each selection in OnPreset.
    for (const std::string& name : CustomFieldPresetNames(presetFile_))
        list.AddString(name);
    // Applies the expert box's state at the start, since the click handler runs only once the box
    // is clicked.
    const bool expert = GetButton(IdExpert).GetCheck() != 0;
    for (int id : {IdFormat, IdDescription, IdOffset, IdChannel})
        GetDlgItem(id).EnableWindow(expert);
    Exchange(1);
    return r;
}

int SetupStatusEditSpecialDlg::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // A copy: edits below have no effect on the store until SetCustomFields is called.
    StatusCustomFields fields = store_.GetCustomFields();
    ExchangeContext cx{0, this};
    // Counts the field number apart from the contents, so that a move to another entry is not
    // taken for an edit and stored.
    ExchangeContext numberCx{0, this};
    PageExchangeInt(numberCx, toControls, IdField, 0, StatusCustomFieldCount - 1, &fieldNumber_);
    // Guards the array index below. OnSpin clamps in the same way, and OnPreset relies on it when
    // it indexes without a check of its own.
    fieldNumber_ = std::clamp(fieldNumber_, 0, StatusCustomFieldCount - 1);
    if (numberCx.changeCount && toControls == 0) {
        // Another entry: the controls still show the last one, so they are
        // reloaded rather than stored into it.
        GetListBox(IdPresets).SetCurSel(-1);
        Exchange(1);
        return numberCx.changeCount;
    }
    StatusCustomField& f = fields[static_cast<std::size_t>(fieldNumber_)];
    // The routine accepts two characters fewer than the size it is given, so adding 2 admits a
    // text of exactly DescMax characters.
    PageExchangeString(cx, toControls, IdDescription, f.Desc, static_cast<int>(StatusCustomField::DescMax) + 2);
    const int offsetChanged = PageExchangeInt(cx, toControls, IdOffset, 0, MaxOffset, &f.Field);
    // The offset edit and the list share f.Field. When reading, a newly typed offset wins: the
    // list still shows the old position and would overwrite it. With 4 stored and 8 typed, reading
    // the list would put 4 back. If the edit is unchanged, the list's choice is taken. Writing
    // refreshes the list even when the edit's exchange returned 1 for a clamped value.
    if (toControls == 1 || offsetChanged == 0)
        PageExchangeValue(cx, toControls, IdOffsetChoice, HeaderFieldTable(), &f.Field);
    PageExchangeString(cx, toControls, IdFormat, f.Label, static_cast<int>(StatusCustomField::LabelMax) + 2);
    PageExchangeCheckBool(cx, toControls, IdEnable, &f.Enable);
    PageExchangeInt(cx, toControls, IdChannel, -1, 255, &f.Channel);
    // Text that does not parse counts too; its value goes back to the store as it was, and the
    // reload replaces the bad text. The reload takes a new copy from the store, so the controls
    // show what the store now holds.
    if (cx.changeCount) {
        store_.SetCustomFields(fields);
        Exchange(1);
    }
    return cx.changeCount + numberCx.changeCount;
}

void SetupStatusEditSpecialDlg::OnSpin(int delta)
{
    // The delta is subtracted: from entry 3, a delta of 1 leads to 2 and a delta of -1 to 4. The
    // ends do not wrap, so entry 0 stays at 0 for a positive delta.
    fieldNumber_ = std::clamp(fieldNumber_ - delta, 0, StatusCustomFieldCount - 1);
    // The selected preset was picked for the entry being left. With the selection cleared, the
    // same preset can be picked anew for this one.
    GetListBox(IdPresets).SetCurSel(-1);
    SetDlgItemText(IdField, std::to_string(fieldNumber_));
    Exchange(1);
}

void SetupStatusEditSpecialDlg::OnPreset()
{
    ListBoxCtrl list = GetListBox(IdPresets);
    // Negative when nothing is selected, as after the selection is cleared for another entry.
    const int at = list.GetCurSel();
    if (at < 0)
        return;
    const std::string name = list.GetText(at);
    if (name.empty())
        return;
    const CustomFieldPreset p = ReadCustomFieldPreset(presetFile_, name);
    StatusCustomFields fields = store_.GetCustomFields();
    StatusCustomField& f = fields[static_cast<std::size_t>(fieldNumber_)];
    // The preset replaces four values of the current entry at once; Enable is left alone, so a
    // field that was switched off stays off.
    f.Channel = p.Channel;
    f.Desc = p.Description;
    f.Label = p.Format;
    f.Field = p.Field;
    store_.SetCustomFields(fields);
    Exchange(1);
}

} // namespace vantu
