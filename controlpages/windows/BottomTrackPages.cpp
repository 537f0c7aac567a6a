/*
 * Edits the bottom or ice tracking values of one channel on a set-up page that comes in five
 * layouts. Channel() picks the record from the kind of page and the general settings, and both the
 * handlers and the refresh go through it. A handler takes the controls into the members, changes
 * the shared record within its limits, and shows the accepted value again. Changes to the tracking
 * values also restart the tracker through Restart. RefreshIfChanged compares the shared values
 * with shadow copies from the last load, so that changes made elsewhere appear on the page.
 */
#include "controlpages/windows/BottomTrackPages.h"

#include <array>

#include "controlpages/PanelNumbers.h"
#include "core/SonarIF.h"
#include "display/DisplayParameterStore.h"
#include "display/DisplayProcessingParameters.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// The controls the bathymetric check greys.
constexpr std::array<int, 12> kTrackControls{237, 238, 1090, 1091, 239, 240, 241, 242, 243, 244, 247, 248};

bool In(int t, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == t)
            return true;
    return false;
}

// The controls common to all kinds come first, then the choice of track and the extras of single
// kinds. The numbers must match those bound in the constructor and in DoDataExchange.
DialogTemplate BuildBottom(BottomTrackKind kind)
{
    const bool ice = kind == BottomTrackKind::IMP;
    std::vector<ControlTemplate> c{
        AutoCheckBox(237, ice ? "Track Ice" : "TrackBottom", 4, 10, 80, 10),
        AutoCheckBox(238, "Tracking Indicator", 4, 32, 80, 10),
        Label("Detection Threshold (%):", 88, 11, 94, 8, Style::RightAlign),
        Edit(239, 184, 9, 26, 12, Style::RightAlign | Style::DigitsOnly),
        Spin(240, 210, 9, 10, 12),
        Label("Indicator Offset (pixels):", 88, 33, 94, 8, Style::RightAlign),
        Edit(241, 184, 31, 26, 12, Style::RightAlign | Style::DigitsOnly),
        Spin(242, 210, 31, 10, 12),
        Label(ice ? "Tracking range (Yards):" : "Tracking range (M):", 224, 11, 96, 8, Style::RightAlign),
        Edit(243, 322, 9, 28, 12, Style::RightAlign | Style::DigitsOnly),
        Spin(244, 350, 9, 10, 12),
        Label(ice ? "Minimum Range (Yards):" : "Minimum Altitude (M):", 224, 33, 96, 8, Style::RightAlign),
        Edit(247, 322, 31, 28, 12, Style::RightAlign | Style::DigitsOnly),
        Spin(248, 350, 31, 10, 12),
    };
    // Alternate stands first and opens the radio group, so it has index 0 although it selects
    // channel 1. LoadFromSettings and OnSource turn the index round for this reason.
    if (kind == BottomTrackKind::SBPP) {
        c.push_back(GroupBox(1650, "Track", 368, 0, 80, 48));
        c.push_back(RadioButton(1670, "Alternate", 376, 12, 64, 10, Style::Group));
        c.push_back(RadioButton(1669, "Primary", 376, 30, 64, 10));
    } else {
        // Zov hides the track choice but still creates it, because DoDataExchange ties 1090 for
        // every kind except SBPP.
        const std::uint32_t hidden = kind == BottomTrackKind::Zov ? std::uint32_t{Style::Hidden} : 0u;
        c.push_back(GroupBox(1650, "Track", 368, 0, 80, 48, hidden));
        c.push_back(RadioButton(1090, "Port", 376, 12, 64, 10, Style::Group | hidden));
        c.push_back(RadioButton(1091, "Starboard", 376, 30, 64, 10, hidden));
    }
    // High is index 0 here, while the stored frequency for it is 1.
    if (kind == BottomTrackKind::SS) {
        c.push_back(GroupBox("Frequency", 454, 0, 70, 48));
        c.push_back(RadioButton(1092, "High", 462, 12, 54, 10, Style::Group));
        c.push_back(RadioButton(1093, "Low", 462, 30, 54, 10));
    }
    if (kind == BottomTrackKind::MP)
        c.push_back(Label(1610, "", 456, 20, 210, 8));
    // Indexed by the number of the kind, so the order must follow the enumeration, as must the
    // arrays in TemplateOf and SlotOf.
    static constexpr int ids[] = {151, 152, 205, 338, 278};
    return DialogTemplate{ids[static_cast<int>(kind)], ice ? "Ice Track" : "Bottom Track", DisplaySetupPage::kWidth,
                          DisplaySetupPage::kHeight, kPage, c};
}

}  // namespace

const DialogTemplate& BottomTrackPage::TemplateOf(BottomTrackKind kind)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every page.
    static const std::array<DialogTemplate, 5> templates{
        BuildBottom(BottomTrackKind::MP), BuildBottom(BottomTrackKind::SS), BuildBottom(BottomTrackKind::SBPP),
        BuildBottom(BottomTrackKind::IMP), BuildBottom(BottomTrackKind::Zov)};
    return templates[static_cast<std::size_t>(kind)];
}

int BottomTrackPage::SlotOf(BottomTrackKind kind)
{
    static constexpr int slots[] = {32, 34, 36, 33, 35};
    return slots[static_cast<int>(kind)];
}

// The fixed channel and the bathymetric flag have to be settled before the first load, because
// Channel() and the status text depend on them.
BottomTrackPage::BottomTrackPage(BottomTrackKind kind, CSubBottomData* data, SonarIF* sonar)
    : DisplaySetupPage(TemplateOf(kind), SlotOf(kind), data, sonar), kind_(kind)
{
    const int t = SystemType();
    if (kind == BottomTrackKind::Zov)
        fixedChannel_ = 0;
    if (kind == BottomTrackKind::MP) {
        // These types track on channel 3. The shared frequency is set to 1 to agree with it, since
        // the SS page derives its channel as frequency plus 2.
        if (In(t, {41, 43, 45, 50, 52})) {
            fixedChannel_ = 3;
            if (GeneralSettings* g = General())
                g->SetTrackFrequency(1);
        }
        // A wider set than the one above: types such as 42 or 53 get the bathymetric check but
        // keep the default channel.
        bathymetricKind_ = (t >= 41 && t <= 46) || (t >= 50 && t <= 53);
        if (bathymetricKind_)
            m_status = kSidescanOnly;
    }
    BindClick(237, [this] { OnTrackBottom(); });
    BindClick(238, [this] { OnIndicator(); });
    BindEdit(239, [this] { OnTyped(Threshold); });
    BindSpin(240, [this](int d) { OnSpin(Threshold, d); });
    BindEdit(241, [this] { OnOffsetTyped(); });
    BindSpin(242, [this](int d) { OnOffsetSpin(d); });
    BindEdit(243, [this] { OnTyped(Range); });
    BindSpin(244, [this](int d) { OnSpin(Range, d); });
    BindEdit(247, [this] { OnTyped(Holdoff); });
    BindSpin(248, [this](int d) { OnSpin(Holdoff, d); });
    // The numbers of both track groups are bound for every kind, although a layout has only one of
    // the groups.
    for (int id : {1090, 1091, 1669, 1670})
        BindClick(id, [this] { OnSource(); });
    for (int id : {1092, 1093})
        BindClick(id, [this] { OnFrequency(); });
    LoadFromSettings();
    ShowAgain();
}

BottomTrackPage::~BottomTrackPage()
{
    // The bound handlers capture this object, so the window is destroyed while the members they
    // use still exist.
    if (HasWindow())
        DestroyWindow();
}

// Gives null when there is no store, so callers have to test the result.
GeneralSettings* BottomTrackPage::General() const { return Store() ? &Store()->General() : nullptr; }

// SS maps frequency 0 or 1 to channel 2 or 3, and SBPP uses the track source itself as the
// channel. Without settings they fall back to 2 and 0. As the answer can change between calls, it
// is asked for anew at each access.
int BottomTrackPage::Channel()
{
    GeneralSettings* g = General();
    switch (kind_) {
    case BottomTrackKind::SS: return g ? g->GetTrackFrequency() + 2 : 2;
    case BottomTrackKind::SBPP: return g ? g->GetTrackSource() : 0;
    default: break;
    }
    return fixedChannel_;
}

void BottomTrackPage::DoDataExchange(DataExchange& dx)
{
    dx.Check(237, m_track);
    dx.Check(238, m_indicator);
    dx.Text(239, m_threshold);
    dx.Text(241, m_offset);
    dx.Text(243, m_range);
    dx.Text(247, m_holdoff);
    // The group is named by its first button, which differs between the layouts; m_source is the
    // index within it.
    dx.Radio(kind_ == BottomTrackKind::SBPP ? 1670 : 1090, m_source);
    if (kind_ == BottomTrackKind::SS)
        dx.Radio(1092, m_frequency);
    if (kind_ == BottomTrackKind::MP)
        dx.Text(1610, m_status);
}

// Fills the members and the shadows from the same values, so that the next refresh finds no
// difference.
void BottomTrackPage::LoadFromSettings()
{
    if (Data() != nullptr) {
        m_indicator = indicatorShadow_ = Data()->bottomIndicator;
        offsetShadow_ = Data()->bottomIndicatorOffset;
        m_offset = FormatWhole("%3i", offsetShadow_);
    }
    EditChannel(Channel(), [&](DisplayProcessingParameters& p) {
        m_track = enableShadow_ = p.TrackEnable;
        rangeShadow_ = p.TrackRange;
        thresholdShadow_ = p.TrackThreshold;
        holdoffShadow_ = p.Holdoff;
        m_range = FormatNumber("%3.0f", p.TrackRange);
        m_threshold = FormatNumber("%3.0f", p.TrackThreshold);
        m_holdoff = FormatWhole("%4i", p.Holdoff);
    });
    if (GeneralSettings* g = General()) {
        sourceShadow_ = g->GetTrackSource();
        // The index runs against the channel number for SBPP: source 1 is Alternate at index 0.
        // The other kinds use the source as index.
        m_source = kind_ == BottomTrackKind::SBPP ? 1 - sourceShadow_ : sourceShadow_;
        frequencyShadow_ = g->GetTrackFrequency();
        // Frequency 1 is High at index 0.
        m_frequency = 1 - frequencyShadow_;
    }
    Loaded();
}

// While the sonar of the matching subsystem is on, the tracking controls are greyed and the status
// text changes.
void BottomTrackPage::BathymetricCheck()
{
    // Channel 3 goes with subsystem 1, the other fixed channel with subsystem 2.
    const int subsystem = fixedChannel_ == 3 ? 1 : 2;
    const bool on = Sonar().GetSettings(subsystem).SonarOn != 0;
    // Works only on a change of state, so the periodic refresh does not set the controls each
    // time.
    if (on == bathymetricShown_)
        return;
    bathymetricShown_ = on;
    if (HasWindow())
        for (int id : kTrackControls)
            GetDlgItem(id).EnableWindow(!on);
    m_status = on ? kBathymetric : kSidescanOnly;
    MarkShowAgain();
}

void BottomTrackPage::RefreshIfChanged()
{
    if (bathymetricKind_)
        BathymetricCheck();
    bool changed = false;
    // SS and SBPP do not watch the indicator values; a change made elsewhere reaches them with the
    // next load for another reason.
    const bool indicators = Data() != nullptr && kind_ != BottomTrackKind::SS && kind_ != BottomTrackKind::SBPP;
    if (indicators)
        changed = Data()->bottomIndicator != indicatorShadow_ || Data()->bottomIndicatorOffset != offsetShadow_;
    // Uses the channel selected now, so after a switch the other channel's values are compared
    // with the old shadows and differences lead to a load.
    EditChannel(Channel(), [&](DisplayProcessingParameters& p) {
        changed = changed || p.TrackEnable != enableShadow_ || p.TrackRange != rangeShadow_ ||
                  p.TrackThreshold != thresholdShadow_ || p.Holdoff != holdoffShadow_;
    });
    if (GeneralSettings* g = General()) {
        const int source = g->GetTrackSource();
        // SBPP and SS compare the source with the shown choice, because OnSource stores it without
        // updating the shadow; a click on the page itself then does not count as a change of
        // source.
        if (kind_ == BottomTrackKind::SBPP)
            changed = changed || m_source != 1 - source;
        else if (kind_ == BottomTrackKind::SS)
            changed = changed || m_source != source || g->GetTrackFrequency() != frequencyShadow_;
        else
            changed = changed || source != sourceShadow_;
    }
    if (changed)
        LoadFromSettings();
    ShowAgain();
}

// Returns a reference, so the handlers read the typed text and write the corrected one through the
// same name.
std::string& BottomTrackPage::TextOf(Field field)
{
    return field == Threshold ? m_threshold : field == Range ? m_range : m_holdoff;
}

// Every edit of a tracking value ends here: the reset flag is set before the record is reported as
// stored.
void BottomTrackPage::Restart(DisplayProcessingParameters& record)
{
    record.TrackReset = 1;
    Stored(record);
}

// Text that cannot be read leaves the record alone and is replaced by the value in force. Other
// input is limited, so a threshold of 120 is stored and shown as 100.
void BottomTrackPage::OnTyped(Field field)
{
    TakeMembers();
    EditChannel(Channel(), [&](DisplayProcessingParameters& p) {
        std::string& text = TextOf(field);
        if (field == Holdoff) {
            // The holdoff is a whole number and read by the base prefixes, so 0x10 means 16; the
            // other two fields accept fractions.
            if (const auto v = ReadWholeNumber(text)) {
                p.Holdoff = ClampWhole(*v, 0, 6000);
                Restart(p);
            }
            text = FormatWhole("%4i", p.Holdoff);
            return;
        }
        float& value = field == Threshold ? p.TrackThreshold : p.TrackRange;
        if (const auto v = ReadTypedNumber(text)) {
            // The limit is applied to the double, so a huge number is brought into range before it
            // becomes a float.
            value = static_cast<float>(ClampTo(*v, 0.0, field == Threshold ? 100.0 : 6000.0));
            Restart(p);
        }
        // The text is rounded but the record is not: 12.6 is stored as such and shown as 13.
        text = FormatNumber("%3.0f", value);
    });
    ShowMembers();
}

// Steps from the stored value and not from the text in the field, so digits that were not yet
// accepted are overwritten.
void BottomTrackPage::OnSpin(Field field, int direction)
{
    TakeMembers();
    EditChannel(Channel(), [&](DisplayProcessingParameters& p) {
        std::string& text = TextOf(field);
        if (field == Holdoff) {
            if (direction != 0) {
                // Widened before the addition, so that the sum cannot overflow an int before it is
                // limited.
                p.Holdoff = ClampWhole(static_cast<long long>(p.Holdoff) + direction, 0, 6000);
                Restart(p);
            }
            text = FormatWhole("%4i", p.Holdoff);
            return;
        }
        float& value = field == Threshold ? p.TrackThreshold : p.TrackRange;
        // Direction 0 only writes the text again and does not restart the tracker.
        if (direction != 0) {
            value = static_cast<float>(ClampTo(static_cast<double>(value) + direction, 0.0,
                                               field == Threshold ? 100.0 : 6000.0));
            Restart(p);
        }
        text = FormatNumber("%3.0f", value);
    });
    ShowMembers();
}

// The offset belongs to the displayed data and not to a channel, so no restart is needed. It is
// kept within 0 to 500 pixels.
void BottomTrackPage::OnOffsetTyped()
{
    TakeMembers();
    if (Data() != nullptr) {
        if (const auto v = ReadWholeNumber(m_offset))
            Data()->bottomIndicatorOffset = ClampWhole(*v, 0, 500);
        m_offset = FormatWhole("%3i", Data()->bottomIndicatorOffset);
    }
    ShowMembers();
}

void BottomTrackPage::OnOffsetSpin(int direction)
{
    TakeMembers();
    if (Data() != nullptr) {
        Data()->bottomIndicatorOffset =
            ClampWhole(static_cast<long long>(Data()->bottomIndicatorOffset) + direction, 0, 500);
        m_offset = FormatWhole("%3i", Data()->bottomIndicatorOffset);
    }
    ShowMembers();
}

void BottomTrackPage::OnTrackBottom()
{
    TakeMembers();
    ShowMembers();
    // Any check state other than 1 counts as off.
    const int on = m_track == 1 ? 1 : 0;
    auto set = [&](int channel, int value) {
        EditChannel(channel, [&](DisplayProcessingParameters& p) {
            p.TrackEnable = value;
            Restart(p);
        });
    };
    switch (kind_) {
    // Both side-scan channels are switched together, so tracking keeps its state when the
    // frequency choice moves to the other channel.
    case BottomTrackKind::SS:
        set(2, on);
        set(3, on);
        break;
    // Only the selected channel may track, so the other one is switched off whatever the box says.
    case BottomTrackKind::SBPP: {
        const int selected = Channel() == 1 ? 1 : 0;
        set(selected, on);
        set(1 - selected, 0);
        break;
    }
    default: set(Channel(), on); break;
    }
}

void BottomTrackPage::OnIndicator()
{
    TakeMembers();
    ShowMembers();
    if (Data() != nullptr)
        Data()->bottomIndicator = m_indicator == 1 ? 1 : 0;
}

// For SBPP the source is also the channel, so a change has to move the tracking state as well; the
// other kinds only store the choice.
void BottomTrackPage::OnSource()
{
    TakeMembers();
    GeneralSettings* g = General();
    if (kind_ != BottomTrackKind::SBPP) {
        ShowMembers();
        if (g != nullptr)
            g->SetTrackSource(m_source);
        return;
    }
    // "Alternate" (index 0) selects channel 1, "Primary" channel 0; the
    // tracker's state goes over to the selected channel.
    if (g == nullptr || (m_source != 0 && m_source != 1)) {
        ShowMembers();
        return;
    }
    const int to = m_source == 0 ? 1 : 0;
    g->SetTrackSource(to);
    // The edits are nested so that both records are at hand when the state is moved.
    EditChannel(0, [&](DisplayProcessingParameters& first) {
        EditChannel(1, [&](DisplayProcessingParameters& second) {
            DisplayProcessingParameters& target = to == 1 ? second : first;
            DisplayProcessingParameters& other = to == 1 ? first : second;
            // Copied before the other channel is cleared, or the state would be lost. With Primary
            // tracking and Alternate chosen, channel 1 gets 1 and channel 0 gets 0. Both trackers
            // restart.
            target.TrackEnable = other.TrackEnable;
            Restart(target);
            other.TrackEnable = 0;
            Restart(other);
        });
    });
    ShowMembers();
}

void BottomTrackPage::OnFrequency()
{
    TakeMembers();
    ShowMembers();
    // Index 0, High, is stored as 1. Channel() then points to the other record, and the next
    // refresh sees that the frequency differs from its shadow and loads that record's values.
    if (GeneralSettings* g = General())
        g->SetTrackFrequency(1 - m_frequency);
}

}  // namespace nerivade
