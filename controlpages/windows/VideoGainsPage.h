#pragma once
// The "Video Gains" pages: gain, TVG, maximum TVG, compression and starboard
// gain of the display channels the system type shows, the "Normalize" and
// "Norm TVG" requests, and the port and starboard totals. One class serves
// the six arrangements; the kind picks channels, controls and rules.
//
//   auto* page = new VideoGainsPage(VideoGainsKind::Display, &data);  // rows "High:" (3), "Low:" (2)
//   sheet.AddPage(page);

#include <array>
#include <string>
#include <vector>

#include "controlpages/windows/DisplaySetupPage.h"

namespace nerivade {

enum class VideoGainsKind { Display, DisplaySS, DisplayIMP, DisplaySB, DisplayGEO, DisplaySBPP };

class VideoGainsPage final : public DisplaySetupPage {
public:
    // The controls of one row; 0 where the row has none.
    struct Row {
        const char* label;  // "High:", "Low:" or nothing
        int channel;
        int normalize, normTvg;
        int gain, gainSpin, tvg, tvgSpin, maxTvg, maxTvgSpin, compression, compressionSpin, starboard, starboardSpin;
        int portTotal, starboardTotal;
    };
    struct Layout {
        int templateId;
        int slot;  // the display window's page slot
        std::vector<Row> rows;
        bool bothSides;       // the second-side copies are written too
        bool secondSideGain;  // Gain2 is compared and makes the starboard total
        const char* tvgLabel;
    };
    static const Layout& LayoutOf(VideoGainsKind kind);
    static const platform::ui::DialogTemplate& TemplateOf(VideoGainsKind kind);

    VideoGainsPage(VideoGainsKind kind, CSubBottomData* data);
    ~VideoGainsPage() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    enum Field { Gain, Tvg, MaxTvg, Compression, Starboard, kFields };
    struct Kept {
        std::int32_t gain = 0, gain2 = 0, compression = 0, tvgLimit = 0, tvg = 0, portGain = 0, starboardGain = 0;
        float refGain0 = 0, refGain1 = 0;
        bool operator==(const Kept&) const = default;
    };
    struct RowTexts {
        std::array<std::string, kFields> field;
        std::string portTotal, starboardTotal;
    };

    void OnTyped(std::size_t row, Field field);
    void OnSpin(std::size_t row, Field field, int direction);
    void OnNormalize(std::size_t row);
    void OnNormTvg(std::size_t row);
    void Apply(Field field, long long value, bool typed, DisplayProcessingParameters& p);
    std::string Show(Field field, const DisplayProcessingParameters& p) const;
    Kept KeepOf(const DisplayProcessingParameters& p) const;
    static int FieldId(const Row& r, Field f);

    const Layout& layout_;
    std::vector<RowTexts> texts_;
    std::vector<Kept> kept_;
};

}  // namespace nerivade
