/*
 * Shows and edits the gain and TVG settings of a display channel, one row of controls per layout
 * row, for six page kinds that differ in their layout tables. The tables drive everything: the
 * dialog template, the handler bindings and the data exchange all walk the same rows. A typed
 * value or a spin step goes through Apply, which limits it, writes it to the channel's
 * DisplayProcessingParameters and reports it with Stored. The page keeps a snapshot per row, and
 * RefreshIfChanged reloads the texts when a record no longer matches its snapshot.
 */
#include "controlpages/windows/VideoGainsPage.h"

#include <algorithm>

#include "display/DisplayProcessingParameters.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Gain and starboard offset run from -699 to 699, TVG from -600 to 600. The TVG limit uses the
// same 600 but starts at 0.
constexpr int kMaxGain = 699, kMaxTvg = 600;

// Row positions in dialog units: one row sits in the middle.
int RowY(std::size_t row, std::size_t rows) { return rows == 1 ? 19 : (row == 0 ? 9 : 31); }

// Coordinates are dialog units. The control ids must be the ones the constructor binds, so both
// read them from the row, and an id of 0 leaves the control out.
DialogTemplate BuildGains(const VideoGainsPage::Layout& l)
{
    std::vector<ControlTemplate> c;
    const std::size_t n = l.rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const VideoGainsPage::Row& r = l.rows[i];
        const int y = RowY(i, n);
        if (r.label[0] != '\0')
            c.push_back(Label(r.label, 4, y + 2, 24, 8));
        // A lone row sits at y 19, which leaves room for two stacked buttons, at 7 and 27. With
        // two rows there is height for one button each, so normTvg has no effect on the template
        // there.
        if (n == 1 && r.normTvg != 0) {
            c.push_back(PushButton(r.normalize, "Normalize", 28, y - 12, 44, 14));
            c.push_back(PushButton(r.normTvg, "Norm TVG", 28, y + 8, 44, 14));
        } else {
            c.push_back(PushButton(r.normalize, "Normalize", 28, y - 1, 44, 14));
        }
        // Places label, edit and spin side by side with a gap of 2 after the label. For the gain
        // field the label covers 76 to 114, the edit 116 to 144 and the spin 144 to 154, just
        // short of the next label at 156.
        auto field = [&](const char* label, int labelX, int labelW, int edit, int spin, int editW, std::uint32_t style) {
            c.push_back(Label(label, labelX, y + 2, labelW, 8, Style::RightAlign));
            c.push_back(Edit(edit, labelX + labelW + 2, y, editW, 12, Style::RightAlign | style));
            c.push_back(Spin(spin, labelX + labelW + 2 + editW, y, 10, 12));
        };
        field("Gain (dB):", 76, 38, r.gain, r.gainSpin, 28, 0);
        field(l.tvgLabel, 156, 70, r.tvg, r.tvgSpin, 28, 0);
        // The limit cannot go below 0, so its edit can refuse a minus sign. Gain and TVG may be
        // negative and therefore get no DigitsOnly.
        field("Max TVG (dB):", 268, 50, r.maxTvg, r.maxTvgSpin, 24, Style::DigitsOnly);
        if (r.compression != 0)
            field("Compression (dB):", 376, 62, r.compression, r.compressionSpin, 22, Style::DigitsOnly);
        if (r.starboard != 0)
            field("Starboard Gain (dB):", 474, 72, r.starboard, r.starboardSpin, 28, 0);
        if (r.portTotal != 0) {
            c.push_back(Label(r.portTotal, "", 592, y, 34, 12, Style::RightAlign | Style::Border));
            c.push_back(Label(r.starboardTotal, "", 630, y, 34, 12, Style::RightAlign | Style::Border));
        }
    }
    // One caption spans both total boxes, 592 to 664, and stands above the rows. It depends on the
    // first row alone.
    if (!l.rows.empty() && l.rows.front().portTotal != 0)
        c.insert(c.begin(), Label("Video Gain", 592, 0, 72, 8, Style::Centre));
    return DialogTemplate{l.templateId, "Video Gains", DisplaySetupPage::kWidth, DisplaySetupPage::kHeight, kPage, c};
}

}  // namespace

// The layouts are function statics, so the returned reference stays valid while pages and
// templates use it.
const VideoGainsPage::Layout& VideoGainsPage::LayoutOf(VideoGainsKind kind)
{
    using R = VideoGainsPage::Row;
    static const Layout display{204, 16,
                                {R{"High:", 3, 227, 0, 228, 229, 230, 231, 232, 233, 236, 237, 234, 235, 1081, 1082},
                                 R{"Low:", 2, 219, 0, 213, 214, 215, 216, 217, 218, 222, 223, 220, 221, 1083, 1084}},
                                true, false, "TVG (dB/100M):"};
    static const Layout ss{133, 17, {R{"", 2, 219, 224, 213, 214, 215, 216, 217, 218, 222, 223, 220, 221, 1079, 1080}},
                           true, true, "TVG (dB/100M):"};
    static const Layout imp{337, 23, {R{"", 2, 219, 224, 213, 214, 215, 216, 217, 218, 222, 223, 220, 221, 1079, 1080}},
                            true, true, "TVG (dB/100 Yards):"};
    static const Layout sb{277, 19, {R{"", 0, 219, 0, 213, 214, 215, 216, 217, 218, 222, 223, 0, 0, 0, 0}},
                           false, false, "TVG (dB/100M):"};
    static const Layout geo{321, 22, {R{"", 0, 219, 224, 213, 214, 215, 216, 217, 218, 0, 0, 0, 0, 0, 0}},
                            false, false, "TVG (dB/100M):"};
    static const Layout sbpp{428, 20,
                             {R{"Upper:", 1, 219, 0, 213, 214, 215, 216, 217, 218, 222, 223, 0, 0, 0, 0},
                              R{"Lower:", 0, 220, 0, 221, 227, 224, 228, 225, 229, 226, 230, 0, 0, 0, 0}},
                             false, false, "TVG (dB/100M):"};
    switch (kind) {
    case VideoGainsKind::Display: return display;
    case VideoGainsKind::DisplaySS: return ss;
    case VideoGainsKind::DisplayIMP: return imp;
    case VideoGainsKind::DisplaySB: return sb;
    case VideoGainsKind::DisplayGEO: return geo;
    case VideoGainsKind::DisplaySBPP: break;
    }
    return sbpp;
}

const DialogTemplate& VideoGainsPage::TemplateOf(VideoGainsKind kind)
{
    // The array is indexed by the numeric value of the kind, so its order must follow the
    // enumerators of VideoGainsKind.
    static const std::array<DialogTemplate, 6> templates{
        BuildGains(LayoutOf(VideoGainsKind::Display)),   BuildGains(LayoutOf(VideoGainsKind::DisplaySS)),
        BuildGains(LayoutOf(VideoGainsKind::DisplayIMP)), BuildGains(LayoutOf(VideoGainsKind::DisplaySB)),
        BuildGains(LayoutOf(VideoGainsKind::DisplayGEO)), BuildGains(LayoutOf(VideoGainsKind::DisplaySBPP))};
    return templates[static_cast<std::size_t>(kind)];
}

// Returns 0 where the row lacks the field. Callers rely on that to skip binding, exchange and
// formatting.
int VideoGainsPage::FieldId(const Row& r, Field f)
{
    switch (f) {
    case Gain: return r.gain;
    case Tvg: return r.tvg;
    case MaxTvg: return r.maxTvg;
    case Compression: return r.compression;
    case Starboard: break;
    case kFields: return 0;
    }
    return r.starboard;
}

// The text and snapshot vectors take their size from layout_, which must therefore be declared
// before them. LoadFromSettings indexes both by row and needs them sized first.
VideoGainsPage::VideoGainsPage(VideoGainsKind kind, CSubBottomData* data)
    : DisplaySetupPage(TemplateOf(kind), LayoutOf(kind).slot, data), layout_(LayoutOf(kind)),
      texts_(layout_.rows.size()), kept_(layout_.rows.size())
{
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        // Listed in the order of the Field enumerators, because the loop uses one index for both
        // the edit and its spin.
        const int spins[kFields] = {r.gainSpin, r.tvgSpin, r.maxTvgSpin, r.compressionSpin, r.starboardSpin};
        for (int f = 0; f < kFields; ++f) {
            const int id = FieldId(r, static_cast<Field>(f));
            if (id == 0)
                continue;
            // Row and field numbers are captured by value, since the handlers run long after the
            // loop variables are gone.
            BindEdit(id, [this, i, f] { OnTyped(i, static_cast<Field>(f)); });
            BindSpin(spins[f], [this, i, f](int d) { OnSpin(i, static_cast<Field>(f), d); });
        }
        BindClick(r.normalize, [this, i] { OnNormalize(i); });
        if (r.normTvg != 0)
            BindClick(r.normTvg, [this, i] { OnNormTvg(i); });
    }
    LoadFromSettings();
    ShowAgain();
}

VideoGainsPage::~VideoGainsPage()
{
    // The bound handlers use texts_ and layout_, so the window is taken down while these members
    // still exist.
    if (HasWindow())
        DestroyWindow();
}

void VideoGainsPage::DoDataExchange(DataExchange& dx)
{
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        for (int f = 0; f < kFields; ++f)
            if (const int id = FieldId(r, static_cast<Field>(f)))
                dx.Text(id, texts_[i].field[static_cast<std::size_t>(f)]);
        if (r.portTotal != 0) {
            dx.Text(r.portTotal, texts_[i].portTotal);
            dx.Text(r.starboardTotal, texts_[i].starboardTotal);
        }
    }
}

// Builds the snapshot that RefreshIfChanged compares. Values that the layout does not use are set
// to 0, so a change in them causes no reload.
VideoGainsPage::Kept VideoGainsPage::KeepOf(const DisplayProcessingParameters& p) const
{
    Kept k;
    k.gain = p.Gain;
    k.gain2 = layout_.secondSideGain ? p.Gain2 : 0;
    k.compression = p.Compression;
    k.tvgLimit = p.TVGLimit;
    k.tvg = p.TVG;
    k.portGain = p.GainOffset;
    k.starboardGain = layout_.bothSides ? p.GainOffset2 : 0;
    k.refGain0 = p.RefGain0;
    k.refGain1 = layout_.bothSides ? p.RefGain1 : 0.0f;
    return k;
}

std::string VideoGainsPage::Show(Field field, const DisplayProcessingParameters& p) const
{
    switch (field) {
    // The gain is shown as the sum of the stored gain and the reference gain, rounded to whole dB:
    // Gain 12 with RefGain0 3.25 shows 15.
    case Gain: return FormatNumber("%3.0f", static_cast<double>(static_cast<float>(p.Gain) + p.RefGain0));
    case Tvg: return FormatWhole("%3i", p.TVG);
    case MaxTvg: return FormatWhole("%3i", p.TVGLimit);
    case Compression: return FormatWhole("%3i", p.Compression);
    case Starboard:
    case kFields: break;
    }
    return FormatWhole("%3i", p.GainOffset2);
}

void VideoGainsPage::LoadFromSettings()
{
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const Row& r = layout_.rows[i];
        EditChannel(r.channel, [&](DisplayProcessingParameters& p) {
            for (int f = 0; f < kFields; ++f)
                if (FieldId(r, static_cast<Field>(f)) != 0)
                    texts_[i].field[static_cast<std::size_t>(f)] = Show(static_cast<Field>(f), p);
            // Each total is gain plus reference plus offset of its side. With Gain 10, RefGain0 5
            // and GainOffset 2 the port total is 17.0.
            const float port = static_cast<float>(p.Gain) + p.RefGain0 + static_cast<float>(p.GainOffset);
            const int sideGain = layout_.secondSideGain ? p.Gain2 : p.Gain;
            const float starboard = static_cast<float>(p.GainOffset2) + p.RefGain1 + static_cast<float>(sideGain);
            texts_[i].portTotal = FormatNumber("%6.1f ", static_cast<double>(port));
            texts_[i].starboardTotal = FormatNumber("%6.1f ", static_cast<double>(starboard));
            // Taken from the same record as the texts, so snapshot and display agree.
            kept_[i] = KeepOf(p);
        });
    }
    Loaded();
}

void VideoGainsPage::RefreshIfChanged()
{
    if (Store() == nullptr) {
        ShowAgain();
        return;
    }
    struct Flags {
        bool autoNormalize = false, autoTvg = false;
    };
    // Collected for each row before any reload, and false by default, which leaves the fields
    // enabled.
    std::vector<Flags> flags(layout_.rows.size());
    bool moved = false;
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        EditChannel(layout_.rows[i].channel, [&](DisplayProcessingParameters& p) {
            // One changed row is enough to reload the whole page.
            moved = moved || !(KeepOf(p) == kept_[i]);
            flags[i] = {p.AutoNormalizeOn == 1, p.AutoTvgOn == 1};
        });
    }
    if (moved)
        LoadFromSettings();
    // Only the fields go grey; their spins keep stepping.
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        GetDlgItem(layout_.rows[i].gain).EnableWindow(!flags[i].autoNormalize);
        GetDlgItem(layout_.rows[i].tvg).EnableWindow(!flags[i].autoTvg);
    }
    ShowAgain();
}

// The value is wider than int so that a large typed number or a step past the end reaches the
// clamp intact. On layouts with both sides the second side's copy follows the first.
void VideoGainsPage::Apply(Field field, long long value, bool typed, DisplayProcessingParameters& p)
{
    const bool both = layout_.bothSides;
    switch (field) {
    case Gain:
        // A typed gain is the displayed sum, so the reference has to be taken into account. A spin
        // value is already the stored gain and is just clamped.
        p.Gain = typed ? GainFromEffective(value, p.RefGain0) : ClampWhole(value, -kMaxGain, kMaxGain);
        if (both)
            p.Gain2 = p.Gain;
        break;
    case Tvg:
        p.TVG = ClampWhole(value, -kMaxTvg, kMaxTvg);
        if (both)
            p.TVG2 = p.TVG;
        break;
    case MaxTvg:
        p.TVGLimit = ClampWhole(value, 0, kMaxTvg);
        if (both)
            p.TVGLimit2 = p.TVGLimit;
        break;
    case Compression:
        p.Compression = CompressionRule(value);
        if (both)
            p.Compression2 = p.Compression;
        break;
    case Starboard:
    case kFields:
        // The starboard offset belongs to one side and is not mirrored.
        p.GainOffset2 = ClampWhole(value, -kMaxGain, kMaxGain);
        break;
    }
    Stored(p);
}

void VideoGainsPage::OnTyped(std::size_t row, Field field)
{
    // Fetches the typed text into the members before it is parsed.
    TakeMembers();
    std::string& text = texts_[row].field[static_cast<std::size_t>(field)];
    EditChannel(layout_.rows[row].channel, [&](DisplayProcessingParameters& p) {
        if (const auto v = ReadWholeNumber(text))
            Apply(field, *v, true, p);
        // Rewritten from the record in every case: unreadable text falls back to the stored value,
        // and a TVG of 900 turns into 600.
        text = Show(field, p);
    });
    ShowMembers();
}

void VideoGainsPage::OnSpin(std::size_t row, Field field, int direction)
{
    TakeMembers();
    std::string& text = texts_[row].field[static_cast<std::size_t>(field)];
    EditChannel(layout_.rows[row].channel, [&](DisplayProcessingParameters& p) {
        if (direction != 0) {
            const int step = field == Compression ? 5 : 1;
            // Steps start from the stored value, not from the text in the edit. TVG 598 with
            // direction 3 gives 601, which Apply cuts to 600.
            long long now = 0;
            switch (field) {
            case Gain: now = p.Gain; break;
            case Tvg: now = p.TVG; break;
            case MaxTvg: now = p.TVGLimit; break;
            case Compression: now = p.Compression; break;
            case Starboard:
            case kFields: now = p.GainOffset2; break;
            }
            Apply(field, now + direction * step, false, p);
        }
        text = Show(field, p);
    });
    ShowMembers();
}

// The gain text is left alone here. The snapshot still holds the old gain, so the next
// RefreshIfChanged reloads the page and shows the bare reference gain.
void VideoGainsPage::OnNormalize(std::size_t row)
{
    TakeMembers();
    ShowMembers();
    EditChannel(layout_.rows[row].channel, [&](DisplayProcessingParameters& p) {
        ++p.NormalizeRequests;
        p.Gain = 0;
        if (layout_.bothSides)
            p.Gain2 = 0;
        Stored(p);
    });
}

void VideoGainsPage::OnNormTvg(std::size_t row)
{
    TakeMembers();
    ShowMembers();
    EditChannel(layout_.rows[row].channel, [&](DisplayProcessingParameters& p) {
        // Counts the request and leaves TVG itself untouched. The counter is not in the snapshot,
        // so it causes no reload.
        ++p.TvgRequests;
        Stored(p);
    });
}

}  // namespace nerivade
