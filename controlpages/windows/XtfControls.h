#pragma once
// The XTF export strips: gains per side and frequency, whether the export
// takes the display's gains, the revision flag and a new file on a range
// change; and the SEG-Y strip with its sample and text formats. They change
// the storage settings under the store's lock; nothing is sent to the sonar.

#include <cstdint>
#include <string>
#include <vector>

#include "controlpages/windows/ControlPanel.h"
#include "recording/StorageSettings.h"

namespace nerivade {

class StorageSettingsStore;

// The XTF strips with gain rows (both frequencies, or the low one alone).
class XtfGainControls : public ControlPanel {
public:
    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    struct Row {
        int linkId, gainId, gainSpin, starboardId, starboardSpin;
        float StorageSettings::*gain;
        float StorageSettings::*starboard;
        std::uint8_t StorageSettings::*link;
    };
    XtfGainControls(const platform::ui::DialogTemplate& dialogTemplate, const ControlPanelServices& services,
                    std::vector<Row> rows);
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct RowState {
        Row row;
        std::string gainText, starboardText;
        float keptGain = -1.0f, keptStarboard = -1.0f;
        int link = 0, keptLink = -1;
    };
    void OnGainTyped(RowState& r, bool starboard);
    void OnGainSpin(RowState& r, bool starboard, int direction);
    void ApplyEnables();

    std::vector<RowState> rows_;
    int m_rev = 0, keptRev_ = -1;
    int m_sizeChange = 0, keptSizeChange_ = -1;
};

class DualSSXTFControl : public XtfGainControls {
public:
    static const platform::ui::DialogTemplate Template;
    explicit DualSSXTFControl(const ControlPanelServices& services);
};

class SSXTFControl : public XtfGainControls {
public:
    static const platform::ui::DialogTemplate Template;
    explicit SSXTFControl(const ControlPanelServices& services);
};

// The strips with "New File on Range change" alone.
class XtfSizeChangeControl : public ControlPanel {
public:
    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    XtfSizeChangeControl(const platform::ui::DialogTemplate& dialogTemplate, const ControlPanelServices& services);
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    int m_sizeChange = 0;
};

class SBXTFControl : public XtfSizeChangeControl {
public:
    static const platform::ui::DialogTemplate Template;
    explicit SBXTFControl(const ControlPanelServices& services) : XtfSizeChangeControl(Template, services) {}
};

class NoGainSSXTFControl : public XtfSizeChangeControl {
public:
    static const platform::ui::DialogTemplate Template;
    explicit NoGainSSXTFControl(const ControlPanelServices& services) : XtfSizeChangeControl(Template, services) {}
};

class SEGYOutputControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit SEGYOutputControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;
    void FillFormatLists();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    int m_change = 0;
    int keptFormat_ = -1, keptTextFormat_ = -1;
};

// The program's store unless the services name another.
StorageSettingsStore& StoreOf(const ControlPanelServices& services);

}  // namespace nerivade
