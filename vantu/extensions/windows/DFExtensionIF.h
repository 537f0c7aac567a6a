#pragma once
// Dynamic focus: the beam blending mode the sonar's dynamic-focus processing
// uses. The operator picks it on the "Dynamic Focus" tab of the "Status And
// Control" sheet; the page's refresh sends it to the sonar (message 1320)
// after every choice and whenever the command link (re)connects, also while
// the page is hidden. Vantu does not process the focused data itself.

#include "core/acquisition/VantuExtension.h"
#include "vantu/extensions/windows/ExtensionServices.h"
#include "vantu/windows/CfgSheet.h"
#include "core/windows/pages/PageExchange.h"

#include "platform/ui/PropertyPage.h"

#include <cstdint>
#include <memory>

namespace vantu {

class SetupDynamicFocus;

class DFExtensionIF : public VantuExtension {
public:
    static constexpr const char* Section = "DynamicFocus";
    static constexpr int ModeMessage = 1320;
    static constexpr int DefaultSubsystem = 20;
    static constexpr int NoMode = -1; // never chosen; sent as it is
    static const PageChoice kModes[];

    using Services = ExtensionServices;

    explicit DFExtensionIF(Services services = {});
    ~DFExtensionIF() override;

    // The program's object.
    static DFExtensionIF& Instance();

    void LoadSettings() override;
    void SaveSettings() override;
    // Phase 1 makes the page and adds it to the sheet, when there is one.
    void OnStartupPhase(int phase) override;

    // The mode as command 1320 (set) to the subsystem: 0 posted, 1 not.
    int SendMode();

    NetworkLinks& Links();
    // Null until phase 1 found a sheet.
    SetupDynamicFocus* Page() const { return page_.get(); }

    std::int32_t BlendingMode = NoMode;
    std::int32_t Subsystem = DefaultSubsystem;
    int changeCount = 0;

private:
    Services services_;
    std::unique_ptr<SetupDynamicFocus> page_;
};

// The "Dynamic Focus" tab: one combo box with the blending modes.
class SetupDynamicFocus : public platform::ui::PropertyPage, public CfgExtension {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int { IdMode = 1386 };

    explicit SetupDynamicFocus(DFExtensionIF& extension);

    // Sends the mode on a new connection of the command link; while shown,
    // stores what a spin did and reloads when the extension's count moved.
    void Refresh(int reserved, CfgSheet* sheet) override;
    platform::ui::PropertyPage* GetPage() override { return this; }

    // 1 mode to combo box, 0 combo box to mode (a change is sent at the
    // next refresh); the changes counted.
    int Exchange(int toControls);

protected:
    bool OnInitDialog() override;

private:
    DFExtensionIF& extension_;
    int shownCount_ = 0;
    int lastConnection_ = 0;
    int storePending_ = 0;
};

} // namespace vantu
