/*
 * Runs the printer pages, which switch printing on and off, set the print gain and choose the
 * printed channel. PrintedChannel works out the display channel from the page kind, the system
 * type and the print manager's Frequency, and the other methods build on it. Gain and Frequency
 * live in the print manager under its lock, while the box shows the PrinterOn of the display
 * channel. The shadow members hold the values last loaded or set, and RefreshIfChanged compares
 * against them. The print manager's lock and the channel edits are taken one after the other, not
 * nested.
 */
#include "controlpages/windows/PrinterPages.h"

#include <array>

#include "controlpages/PanelNumbers.h"
#include "display/DisplayProcessingParameters.h"
#include "recording/PrintManager.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr int kFrequencyList = 1097, kChannelList = 1668, kChannelLabel = 1667;

DialogTemplate BuildPrinter(PrinterKind kind)
{
    std::vector<ControlTemplate> c{
        AutoCheckBox(1106, "Printer On", 10, 20, 56, 10),
        Label("Gain (dB):", 74, 21, 40, 8, Style::RightAlign),
        Edit(1007, 116, 19, 30, 12, Style::RightAlign),
        Spin(1008, 146, 19, 10, 12),
    };
    if (kind == PrinterKind::SS) {
        c.push_back(Label("Frequency:", 166, 21, 40, 8, Style::RightAlign));
        c.push_back(DropList(kFrequencyList, 208, 19, 50, 60));
    }
    // Both controls start hidden; OnSetActive shows them once ChannelList finds a system type that
    // has two channels to choose from.
    if (kind == PrinterKind::GEO) {
        c.push_back(Label(kChannelLabel, "Channel:", 166, 21, 40, 8, Style::RightAlign | Style::Hidden));
        c.push_back(DropList(kChannelList, 208, 19, 60, 60, Style::Hidden));
    }
    // Indexed by PrinterKind, so the order must be MP, SS, GEO.
    static constexpr int ids[] = {216, 286, 325};
    return DialogTemplate{ids[static_cast<int>(kind)], "Printer", DisplaySetupPage::kWidth, DisplaySetupPage::kHeight,
                          kPage, c};
}

int SlotOf(PrinterKind kind) { return kind == PrinterKind::MP ? 37 : kind == PrinterKind::SS ? 38 : 40; }

std::string GainText(float gain) { return FormatNumber("%3.1f", gain); }

}  // namespace

const DialogTemplate& PrinterPage::TemplateOf(PrinterKind kind)
{
    // Same order as PrinterKind, whose value is the index.
    static const std::array<DialogTemplate, 3> templates{BuildPrinter(PrinterKind::MP), BuildPrinter(PrinterKind::SS),
                                                         BuildPrinter(PrinterKind::GEO)};
    return templates[static_cast<std::size_t>(kind)];
}

PrinterPage::PrinterPage(PrinterKind kind, CSubBottomData* data, PrintManager* print)
    : DisplaySetupPage(TemplateOf(kind), SlotOf(kind), data), kind_(kind), print_(print)
{
    BindClick(1106, [this] { OnPrinterOn(); });
    BindEdit(1007, [this] { OnGainTyped(); });
    BindSpin(1008, [this](int d) { OnGainSpin(d); });
    if (kind == PrinterKind::SS)
        BindCombo(kFrequencyList, [this] { OnChannelChoice(kFrequencyList); });
    // The channel choice takes effect when the list loses the focus.
    if (kind == PrinterKind::GEO)
        On(CBN_KILLFOCUS, kChannelList, [this] { OnChannelChoice(kChannelList); });
    LoadFromSettings();
    ShowAgain();
}

PrinterPage::~PrinterPage()
{
    // The window goes while this class's members and overrides still exist.
    if (HasWindow())
        DestroyWindow();
}

// Worked out from the system type at each call, so nothing has to be updated if the type changes.
bool PrinterPage::ChannelList() const
{
    const int t = SystemType();
    return kind_ == PrinterKind::GEO && (t == 48 || t == 49);
}

// Takes the print manager's lock itself and releases it on return; the methods here call it before
// they lock. The -1 for no manager matches no list entry.
std::int32_t PrinterPage::Frequency()
{
    if (print_ == nullptr)
        return -1;
    auto lock = print_->LockParameters();
    return print_->Parameters().Frequency;
}

int PrinterPage::PrintedChannel()
{
    switch (kind_) {
    case PrinterKind::MP: return 2;
    case PrinterKind::SS: return print_ == nullptr ? -1 : Frequency() == 20 ? 2 : 3;
    default: break;
    }
    // Types 5, 17 and 19 print their one sub-bottom channel.
    if (!ChannelList())
        return 0;
    // A Frequency other than 0 or 1, such as 20, means no printed channel until FillChannelList
    // sets it to 0 or the user picks one.
    const std::int32_t f = Frequency();
    return f == 0 || f == 1 ? f : -1;
}

void PrinterPage::DoDataExchange(DataExchange& dx)
{
    dx.Check(1106, m_printerOn);
    dx.Text(1007, m_gain);
}

void PrinterPage::LoadFromSettings()
{
    const int channel = PrintedChannel();
    // With no printed channel the box and its shadow keep their earlier values.
    if (channel >= 0)
        EditChannel(channel, [&](DisplayProcessingParameters& p) { m_printerOn = printerOnShadow_ = p.PrinterOn; });
    if (print_ != nullptr) {
        auto lock = print_->LockParameters();
        gainShadow_ = print_->Parameters().Gain;
        m_gain = GainText(gainShadow_);
    }
    Loaded();
}

void PrinterPage::SelectFrequency(int id, std::int32_t frequency)
{
    if (!HasWindow())
        return;
    // Entries are found by their item data, not their position. If none matches, the selection
    // stays -1 and the list shows no choice.
    ComboBoxCtrl list = GetComboBox(id);
    int selection = -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemData(i) == frequency)
            selection = i;
    list.SetCurSel(selection);
}

void PrinterPage::FillFrequencyList()
{
    if (!HasWindow())
        return;
    ComboBoxCtrl list = GetComboBox(kFrequencyList);
    list.ResetContent();
    // The item data is the Frequency value that OnChannelChoice stores. It is attached at the
    // index AddString returns, so it stays with its text wherever the entry lands.
    list.SetItemData(list.AddString(" High"), 21);
    list.SetItemData(list.AddString("  Low"), 20);
    if (print_ != nullptr) {
        shownFrequency_ = Frequency();
        SelectFrequency(kFrequencyList, shownFrequency_);
    }
    // Not reached without a window, so RefreshIfChanged tries again later; once set, the list is
    // not refilled.
    listsFilled_ = true;
}

// Has no window test of its own; OnSetActive makes it before calling.
void PrinterPage::FillChannelList()
{
    ComboBoxCtrl list = GetComboBox(kChannelList);
    list.ResetContent();
    list.SetItemData(list.AddString(" Alternate"), 1);
    list.SetItemData(list.AddString(" Primary"), 0);
    if (print_ != nullptr) {
        {
            // Held only for the parameters and released before the list control is touched.
            auto lock = print_->LockParameters();
            PrinterParameters& p = print_->Parameters();
            // Only 0 and 1 name a channel on this page. Another value, say 20, is replaced by 0,
            // so " Primary" is selected and PrintedChannel has an answer.
            if (p.Frequency != 0 && p.Frequency != 1) {
                p.Frequency = 0;
                p.MarkParametersChanged();
            }
            shownFrequency_ = p.Frequency;
        }
        SelectFrequency(kChannelList, shownFrequency_);
    }
}

bool PrinterPage::OnSetActive()
{
    if (ChannelList() && HasWindow()) {
        GetDlgItem(kChannelLabel).ShowWindow(SW_SHOW);
        GetDlgItem(kChannelList).ShowWindow(SW_SHOW);
        // Refilled at each activation, which also brings the selection up to date.
        FillChannelList();
    }
    return DisplaySetupPage::OnSetActive();
}

void PrinterPage::RefreshIfChanged()
{
    if (kind_ == PrinterKind::SS && !listsFilled_ && HasWindow()) {
        FillFrequencyList();
        MarkShowAgain();
    }
    const int channel = PrintedChannel();
    bool reload = false;
    if (channel >= 0 && (kind_ != PrinterKind::SS || print_ != nullptr))
        EditChannel(channel, [&](DisplayProcessingParameters& p) { reload = p.PrinterOn != printerOnShadow_; });
    if (print_ != nullptr && (channel >= 0 || kind_ != PrinterKind::GEO)) {
        std::int32_t frequency;
        {
            // The frequency is copied out and the lock released before the reload, because
            // LoadFromSettings takes the same lock.
            auto lock = print_->LockParameters();
            reload = reload || print_->Parameters().Gain != gainShadow_;
            frequency = print_->Parameters().Frequency;
        }
        if (reload)
            LoadFromSettings();
        // LoadFromSettings does not touch the list, so a changed Frequency needs its own step.
        if (kind_ == PrinterKind::SS && frequency != shownFrequency_) {
            shownFrequency_ = frequency;
            SelectFrequency(kFrequencyList, frequency);
            MarkShowAgain();
        }
    } else if (reload) {
        LoadFromSettings();
    }
    ShowAgain();
}

void PrinterPage::SetPrinterOn(int channel, std::int32_t on)
{
    EditChannel(channel, [&](DisplayProcessingParameters& p) {
        p.PrinterOn = on;
        Stored(p);
    });
}

void PrinterPage::OnPrinterOn()
{
    TakeMembers();
    ShowMembers();
    const int channel = PrintedChannel();
    // MP goes on without a print manager, as its channel is fixed at 2. The other kinds need both
    // a manager and a printed channel.
    if (kind_ != PrinterKind::MP && (print_ == nullptr || channel < 0))
        return;
    printerOnShadow_ = m_printerOn == 1 ? 1 : 0;
    // The manager's flag is set first, and its lock ends with this block before the channel is
    // edited.
    if (print_ != nullptr) {
        auto lock = print_->LockParameters();
        print_->Parameters().PrinterOn = printerOnShadow_;
        print_->Parameters().MarkOutputChanged();
    }
    SetPrinterOn(channel, printerOnShadow_);
}

void PrinterPage::OnGainTyped()
{
    TakeMembers();
    // Without a print manager the typed text is replaced by the last loaded gain.
    float gain = gainShadow_;
    if (print_ != nullptr) {
        auto lock = print_->LockParameters();
        PrinterParameters& p = print_->Parameters();
        // Unreadable text keeps the stored gain. Numbers are limited to -9.9 to 9.9, so 12 becomes
        // 9.9, and the box then shows the stored value with one decimal.
        if (const auto v = ReadTypedNumber(m_gain)) {
            p.Gain = static_cast<float>(ClampTo(*v, -9.9, 9.9));
            p.MarkParametersChanged();
        }
        gain = p.Gain;
    }
    m_gain = GainText(gain);
    ShowMembers();
}

void PrinterPage::OnGainSpin(int direction)
{
    TakeMembers();
    if (print_ != nullptr) {
        auto lock = print_->LockParameters();
        PrinterParameters& p = print_->Parameters();
        if (direction != 0) {
            // Each step is 0.1 dB from the stored gain: 9.8 with a direction of 2 would be 10.0
            // and is held at 9.9.
            p.Gain = static_cast<float>(ClampTo(static_cast<double>(p.Gain) + 0.1 * direction, -9.9, 9.9));
            p.MarkParametersChanged();
        }
        m_gain = GainText(p.Gain);
    }
    ShowMembers();
}

void PrinterPage::OnChannelChoice(int id)
{
    TakeMembers();
    const int index = HasWindow() ? GetComboBox(id).GetCurSel() : -1;
    if (index >= 0 && print_ != nullptr) {
        const auto chosen = static_cast<std::int32_t>(GetComboBox(id).GetItemData(index));
        // A list also loses the focus without a new choice, so an unchanged value must do nothing.
        if (chosen != Frequency()) {
            // The printing moves to the chosen channel.
            if (printerOnShadow_ != 0) {
                // Each pair of channels is first and first + 1: 2 and 3 for SS, 0 and 1 for GEO.
                // Choosing " High" (21) while printing makes toFirst false, so channel 2 is
                // switched off and channel 3 takes over the flag. With printing off, neither flag
                // is touched.
                const bool side = kind_ == PrinterKind::SS;
                const int first = side ? 2 : 0;
                const bool toFirst = side ? chosen == 20 : chosen == 0;
                SetPrinterOn(first, toFirst ? printerOnShadow_ : 0);
                SetPrinterOn(first + 1, toFirst ? 0 : printerOnShadow_);
            }
            auto lock = print_->LockParameters();
            print_->Parameters().Frequency = chosen;
            print_->Parameters().MarkParametersChanged();
        }
    }
    ShowMembers();
}

void PrinterPage::PrinterOnFlagClear()
{
    if (print_ == nullptr)
        return;
    const int channel = PrintedChannel();
    // printerOnShadow_ is left as it was, and that difference is what makes the next
    // RefreshIfChanged reload the box. The print manager's own PrinterOn is not changed here.
    if (channel >= 0)
        SetPrinterOn(channel, 0);
}

}  // namespace nerivade
