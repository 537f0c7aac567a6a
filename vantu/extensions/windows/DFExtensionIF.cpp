/*
 * Keeps the dynamic focus mode in the settings, offers it on a setup page and sends it over the
 * command link. A choice on the page goes through Exchange into BlendingMode, and the page's next
 * Refresh sends it once the link is up. The extension's changeCount tells the page when its
 * controls are out of date.
 */
#include "vantu/extensions/windows/DFExtensionIF.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/windows/pages/DoIOHandler.h"

#include <array>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using nerivade::SettingsSection;

// Element n has the value n + 2, since 0 and 1 are taken by the first two modes.
const PageChoice DFExtensionIF::kModes[] = {{0, "Disabled"},  {1, "Focussed"},  {2, "Element 0 (First)"},
                                            {3, "Element 1"}, {4, "Element 2"}, {5, "Element 3"},
                                            {0, nullptr}};

DFExtensionIF::DFExtensionIF(Services services) : services_(services) {}

DFExtensionIF::~DFExtensionIF() = default;

DFExtensionIF& DFExtensionIF::Instance()
{
    static DFExtensionIF extension;
    return extension;
}

NetworkLinks& DFExtensionIF::Links() { return services_.Links(); }

void DFExtensionIF::LoadSettings()
{
    SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    Subsystem = nerivade::SettingsReadInt(s, "Subsystem", DefaultSubsystem);
    BlendingMode = nerivade::SettingsReadInt(s, "BlendingMode", NoMode);
    // Makes a page that is already open show the loaded values at its next visible Refresh.
    ++changeCount;
}

void DFExtensionIF::SaveSettings()
{
    SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    nerivade::SettingsWriteInt(s, "Subsystem", Subsystem);
    nerivade::SettingsWriteInt(s, "BlendingMode", BlendingMode);
}

void DFExtensionIF::OnStartupPhase(int phase)
{
    services_.AddPageAtStartup(phase, page_, [this] { return std::make_unique<SetupDynamicFocus>(*this); });
}

int DFExtensionIF::SendMode()
{
    // The body holds only the mode, as a little-endian 32-bit integer: mode 5 is 05 00 00 00. The
    // subsystem travels as an argument of the command.
    std::array<std::uint8_t, 4> body{};
    nerivade::LeWriteI32(body, 0, BlendingMode);
    return Links().SendCommand(body.data(), int(body.size()), ModeMessage, 0, 0, Subsystem,
                               NetworkLinks::OwnCommandSource);
}

const DialogTemplate SetupDynamicFocus::Template{194, "Dynamic Focus", 300, 200, kPage, {
    Label("Algorithm", 7, 9, 40, 8),
    DropList(SetupDynamicFocus::IdMode, 50, 7, 110, 100),
}};

SetupDynamicFocus::SetupDynamicFocus(DFExtensionIF& extension) : PropertyPage(Template), extension_(extension)
{
    On(CBN_SELCHANGE, IdMode, [this] { Exchange(0); });
    PageRoutes routes;
    routes.store = [this] { Exchange(0); };
    routes.editChanged = [this] { Exchange(0); };
    // Only marks the store as due; Refresh carries it out.
    routes.spin = [this] { storePending_ = 1; };
    RoutePageControls(*this, routes);
}

bool SetupDynamicFocus::OnInitDialog()
{
    const bool result = PropertyPage::OnInitDialog();
    Exchange(1);
    return result;
}

// Nonzero fills the controls from the setting, 0 reads them back into it; the result is the number
// of changes.
int SetupDynamicFocus::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    ExchangeContext cx{0, this};
    PageExchangeValue(cx, toControls, IdMode, DFExtensionIF::kModes, &extension_.BlendingMode);
    if (toControls == 0 && cx.changeCount) {
        ++extension_.changeCount;
        // Sent at the next refresh, whatever the link did meanwhile.
        lastConnection_ = 0;
    }
    // Set in both directions, so the page does not reload after its own change.
    shownCount_ = extension_.changeCount;
    return cx.changeCount;
}

void SetupDynamicFocus::Refresh(int /*reserved*/, CfgSheet* /*sheet*/)
{
    NetworkStatus status;
    extension_.Links().GetLinkState(status);
    const int connection = status.command.connectionCounter;
    // An odd counter counts as connected. With 3 already handled nothing is sent again, while a
    // later 5, or a stored change that reset lastConnection_ to 0, sends the mode.
    if ((connection & 1) && connection != lastConnection_)
        extension_.SendMode();
    lastConnection_ = connection;
    // Placed after the sending, so that a hidden page still passes the mode on.
    if (!HasWindow() || !IsWindowVisible())
        return;
    // Must come before the reload below, which would overwrite the value waiting in the controls.
    if (storePending_) {
        storePending_ = 0;
        Exchange(0);
    }
    if (extension_.changeCount != shownCount_)
        Exchange(1);
}

} // namespace vantu
