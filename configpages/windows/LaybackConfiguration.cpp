/*
 * Shows and edits where cable out, towfish depth and layback come from, the manual values and the
 * towpoint offsets. A control event runs a handler that reads the dialog, stores the value at once
 * in the general settings or the navigation block, and writes the text back. The handlers leave
 * shown_ alone, so the next RefreshIfChanged finds Live() different, reloads the texts and the
 * explanation, and sets which fields can be edited.
 */
#include "configpages/windows/LaybackConfiguration.h"

#include "display/GeneralSettings.h"
#include "navigation/NavigationInput.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr std::uint32_t kRight = Style::RightAlign;

// The edit fields in text member order.
constexpr int kEdits[7] = {1250, 1252, 1254, 1255, 1256, 1249, 1258};
// Finds the m_text slot of an edit id: 1254 is third in kEdits, so its slot is 2. An id outside
// the table gives 0, the cable out text, so a new edit field must be added to kEdits and m_text
// must grow with it.
int TextIndex(int id)
{
    for (int i = 0; i < 7; ++i)
        if (kEdits[i] == id)
            return i;
    return 0;
}

// The offset sets' places of the towpoint fields.
constexpr int kAft = 4, kStarboard = 5, kHeight = 12;

struct CableSource {
    ListEntry entry;
    int parser;  // -1: unchanged
};
// The number in an entry is what gets stored, not its place in the list: Playback comes last but
// stores 2. A new entry's value must also fall within the range that FillLists accepts, or the
// list will show Manual for it.
const CableSource kCableSources[] = {
    {{"Manual", 0}, -1},        {{"MacArtney MK2", 1}, 0},         {{"LCI-90", 3}, 1},
    {{"Hypack", 4}, 3},         {{"$--XDR,D", 5}, 4},              {{"TCount", 6}, 5},
    {{"HC - Smart Cable Counter", 7}, 6}, {{"USGS Custom 3PS SD-41", 8}, 7}, {{"Playback", 2}, -1},
};
const std::vector<ListEntry> kDepthSources = {{"Manual", 0}, {"Pressure Sensor", 1}, {"$--DPT", 2}, {"Playback", 3}};
const std::vector<ListEntry> kLaybackSources = {{"Manual", 0}, {"Hypotenuse", 1}, {"Catenary", 2}, {"Playback", 3}};

}  // namespace

// An edit and the spin beside it form a pair, such as 1250 and 1267. Label 1259 starts empty
// because DoDataExchange fills it with the explanation.
const DialogTemplate LaybackConfiguration::Template{333, "Layback", 680, 97, kPopupCentred, {
    GroupBox("Cable Out", 7, 4, 120, 52),
    DropList(1097, 14, 16, 106, 120),
    Edit(1250, 14, 34, 60, 12, kRight), Spin(1267, 74, 34, 10, 12),
    GroupBox("Towfish Depth", 133, 4, 120, 52),
    DropList(1251, 140, 16, 106, 80),
    Edit(1252, 140, 34, 60, 12, kRight), Spin(1268, 200, 34, 10, 12),
    GroupBox("Towpoint Offsets", 259, 4, 110, 70),
    Label("Aft:", 266, 18, 36, 8), Edit(1254, 302, 16, 50, 12, kRight), Spin(1271, 352, 16, 10, 12),
    Label("Starboard:", 266, 36, 36, 8), Edit(1255, 302, 34, 50, 12, kRight), Spin(1272, 352, 34, 10, 12),
    Label("Height:", 266, 54, 36, 8), Edit(1256, 302, 52, 50, 12, kRight), Spin(1273, 352, 52, 10, 12),
    GroupBox("Layback Calculation", 375, 4, 238, 88),
    DropList(1253, 382, 16, 90, 80),
    Label("Catenary Factor:", 382, 36, 56, 8), Edit(1249, 440, 34, 40, 12, kRight), Spin(1269, 480, 34, 10, 12),
    Label("Layback:", 382, 54, 56, 8), Edit(1258, 440, 52, 40, 12, kRight), Spin(1270, 480, 52, 10, 12),
    Label(1259, "", 496, 14, 112, 76),
    DefPushButton(IDOK, "Done", 622, 78, 50, 14),
}};

// An edit passes typed as true with direction 0, and its spin passes false with the step
// direction, so one handler serves both. A spin hands over the id of its edit, because TextIndex
// knows only edit ids.
LaybackConfiguration::LaybackConfiguration(const ConfigPageServices& services) : NavigationDialog(Template, services)
{
    BindCombo(1097, [this] { OnCableSource(); });
    BindCombo(1251, [this] { OnSource(1251, &GeneralSettings::DepthSource); });
    BindCombo(1253, [this] { OnSource(1253, &GeneralSettings::LaybackSource); });
    BindEdit(1250, [this] { OnManual(1250, &GeneralSettings::ManualCableOut, 0, true); });
    BindSpin(1267, [this](int d) { OnManual(1250, &GeneralSettings::ManualCableOut, d, false); });
    BindEdit(1252, [this] { OnManual(1252, &GeneralSettings::ManualDepth, 0, true); });
    BindSpin(1268, [this](int d) { OnManual(1252, &GeneralSettings::ManualDepth, d, false); });
    BindEdit(1258, [this] { OnManual(1258, &GeneralSettings::ManualLayback, 0, true); });
    BindSpin(1270, [this](int d) { OnManual(1258, &GeneralSettings::ManualLayback, d, false); });
    BindEdit(1249, [this] { OnCatenary(0, true); });
    BindSpin(1269, [this](int d) { OnCatenary(d, false); });
    BindEdit(1254, [this] { OnTowpoint(1254, kAft, 500, 0, true); });
    BindSpin(1271, [this](int d) { OnTowpoint(1254, kAft, 500, d, false); });
    BindEdit(1255, [this] { OnTowpoint(1255, kStarboard, 500, 0, true); });
    BindSpin(1272, [this](int d) { OnTowpoint(1255, kStarboard, 500, d, false); });
    BindEdit(1256, [this] { OnTowpoint(1256, kHeight, 1000, 0, true); });
    BindSpin(1273, [this](int d) { OnTowpoint(1256, kHeight, 1000, d, false); });
    LoadFromSettings();
}

// A source outside 0 to 3 gives an empty text. With a cable out of 100 and a depth plus towpoint
// height of 60, the hypotenuse text means sqrt(10000 - 3600) = 80; with a factor of 0.8 the
// catenary text also means 80.
const char* LaybackConfiguration::Explanation(std::int32_t source)
{
    switch (source) {
    case 0: return "Entered Layback value is used.";
    case 1:
        return "Layback = The square root of the difference between the square of the cable out and the square of "
               "the sum of the depth and towpoint height.\n\nL = sqrt(C^2 - (d + h)^2)";
    case 2: return "Layback = Cable Out times Catenary Factor.\n\nCatenary factor is between zero and one.";
    case 3: return "Originally calculated Layback value is used.";
    default: return "";
    }
}

void LaybackConfiguration::DoDataExchange(DataExchange& dx)
{
    for (int i = 0; i < 7; ++i)
        dx.Text(kEdits[i], m_text[static_cast<std::size_t>(i)]);
    dx.Text(1259, m_explanation);
}

// Gathers the current values in the form of shown_, so that one comparison finds a change made
// here or elsewhere. Without a cable callback, a counter's cable out reads as 0.
LaybackConfiguration::Shown LaybackConfiguration::Live() const
{
    const GeneralSettings& g = *Config().general();
    const NavigationInputSettings block = ReadBlock();
    Shown s;
    s.depthSource = g.DepthSource;
    s.cableSource = g.CableOutSource;
    s.laybackSource = g.LaybackSource;
    s.depth = g.ManualDepth;
    s.catenary = g.CatenaryFactor;
    s.layback = g.ManualLayback;
    // While a counter is the source the field shows the counter's cable out.
    s.cable = g.CableOutSource != 0 ? (Config().cable ? Config().cable().first : 0.0f) : g.ManualCableOut;
    s.aft = block.offsets[kAft];
    s.starboard = block.offsets[kStarboard];
    s.height = block.offsets[kHeight];
    return s;
}

void LaybackConfiguration::LoadFromSettings()
{
    shown_ = Live();
    m_explanation = Explanation(shown_.laybackSource);
    auto set = [this](int id, const char* format, float v) { m_text[static_cast<std::size_t>(TextIndex(id))] = FormatNumber(format, v); };
    set(1252, "%8.2f", shown_.depth);
    set(1249, "%5.3f", shown_.catenary);
    set(1258, "%8.2f", shown_.layback);
    set(1255, "%8.2f", shown_.starboard);
    set(1254, "%8.2f", shown_.aft);
    set(1256, "%8.2f", shown_.height);
    set(1250, "%8.2f", shown_.cable);
    MarkShowAgain();
}

void LaybackConfiguration::FillLists()
{
    std::vector<ListEntry> cable;
    for (const CableSource& c : kCableSources)
        cable.push_back(c.entry);
    const GeneralSettings& g = *Config().general();
    // A source outside the listed values selects Manual in the list; the setting itself is not
    // changed.
    FillList(1097, cable, g.CableOutSource >= 1 && g.CableOutSource <= 8 ? g.CableOutSource : 0);
    FillList(1251, kDepthSources, g.DepthSource >= 1 && g.DepthSource <= 3 ? g.DepthSource : 0);
    FillList(1253, kLaybackSources, g.LaybackSource >= 1 && g.LaybackSource <= 3 ? g.LaybackSource : 0);
    listsFilled_ = true;
}

void LaybackConfiguration::ApplyEnabledStates()
{
    auto field = [this](int edit, int spin, bool on) {
        EnableControls({edit}, on);
        ShowControls({spin}, on);
    };
    // The manual fields open only for source 0, and the catenary factor only for source 2. A
    // closed field also loses its spin, so it can't be stepped.
    field(1252, 1268, shown_.depthSource == 0);
    field(1250, 1267, shown_.cableSource == 0);
    field(1258, 1270, shown_.laybackSource == 0);
    field(1249, 1269, shown_.laybackSource == 2);
}

void LaybackConfiguration::RefreshIfChanged()
{
    // The reload comes first so that ApplyEnabledStates works from a fresh shown_, and because
    // LoadFromSettings sets the mark that the later test looks for.
    if (!(Live() == shown_))
        LoadFromSettings();
    if (!listsFilled_ && HasWindow())
        FillLists();
    if (ShowAgainPending() && HasWindow())
        ApplyEnabledStates();
    ShowAgain();
}

void LaybackConfiguration::OnCableSource()
{
    UpdateData(true);
    if (const std::optional<std::int32_t> v = ListChoice(1097)) {
        GeneralSettings& g = *Config().general();
        g.CableOutSource = *v;
        // Choosing TCount stores source 6 and parser 5. Manual and Playback carry -1, so the
        // parser set before them stays.
        for (const CableSource& c : kCableSources)
            if (c.entry.value == *v && c.parser >= 0)
                g.CableCounterParser = c.parser;
        g.MarkChanged();
    }
    UpdateData(false);
}

// Serves the depth and layback lists; the member pointer says which setting takes the choice.
// Nothing is stored when the list yields no choice.
void LaybackConfiguration::OnSource(int id, std::int32_t GeneralSettings::*field)
{
    UpdateData(true);
    if (const std::optional<std::int32_t> v = ListChoice(id)) {
        GeneralSettings& g = *Config().general();
        g.*field = *v;
        g.MarkChanged();
    }
    UpdateData(false);
}

void LaybackConfiguration::OnManual(int id, float GeneralSettings::*field, int direction, bool typed)
{
    UpdateData(true);
    GeneralSettings& g = *Config().general();
    std::string& text = m_text[static_cast<std::size_t>(TextIndex(id))];
    const auto store = [&](double v) {
        g.*field = static_cast<float>(v);
        g.MarkChanged();
    };
    if (typed)
        CommitFloat(text, "%8.2f", 0.0, 10000.0, [&] { return static_cast<double>(g.*field); }, store);
    else {
        // A step moves the value by 5 and stops at the limits: 9998 goes up to 10000, not 10003.
        // Direction 0 stores nothing and only rewrites the text.
        if (direction != 0)
            store(ClampTo(g.*field + 5.0 * direction, 0.0, 10000.0));
        text = FormatNumber("%8.2f", g.*field);
    }
    UpdateData(false);
}

void LaybackConfiguration::OnCatenary(int direction, bool typed)
{
    UpdateData(true);
    GeneralSettings& g = *Config().general();
    std::string& text = m_text[static_cast<std::size_t>(TextIndex(1249))];
    if (typed) {
        // A factor outside 0..1 is refused, not clamped.
        const std::optional<double> v = ReadTypedNumber(text);
        if (v && *v >= 0.0 && *v <= 1.0) {
            g.CatenaryFactor = static_cast<float>(*v);
            g.MarkChanged();
        }
    } else if (direction != 0) {
        // Unlike typing, stepping clamps: 0.98 goes up to 1 and not to 1.03.
        g.CatenaryFactor = static_cast<float>(ClampTo(g.CatenaryFactor + 0.05 * direction, 0.0, 1.0));
        g.MarkChanged();
    }
    // Formatting the stored factor puts the old number back after a refused entry.
    text = FormatNumber("%5.3f", g.CatenaryFactor);
    UpdateData(false);
}

void LaybackConfiguration::OnTowpoint(int id, int offset, float limit, int direction, bool typed)
{
    UpdateData(true);
    std::string& text = m_text[static_cast<std::size_t>(TextIndex(id))];
    const auto at = static_cast<std::size_t>(offset);
    const std::optional<double> v = typed ? ReadTypedNumber(text) : std::nullopt;
    float inForce = 0;
    // The new value is worked out inside the change so that a spin steps from the block's own
    // offset. The result tells ChangeBlock whether anything was altered, and inForce carries out
    // the value kept for the text.
    ChangeBlock([&](NavigationInputSettings& block) {
        std::optional<double> value;
        if (typed && v)
            value = *v;
        else if (!typed && direction != 0)
            value = block.offsets[at] + direction;
        if (value) {
            // Both offset sets get the same value and both counts go up. Typing 620 for aft stores
            // 500, while height may reach 1000.
            block.offsets[at] = block.configuredOffsets[at] = static_cast<float>(ClampTo(*value, -limit, limit));
            ++block.offsetsChangeCount;
            ++block.configuredOffsetsChangeCount;
        }
        inForce = block.offsets[at];
        return value.has_value();
    });
    text = FormatNumber("%8.2f", inForce);
    UpdateData(false);
}

}  // namespace nerivade
