/*
 * Settles at each call which service an extension gets: the pointer or function it was given, or
 * the program-wide object or the platform's tick count when that is null or empty.
 */
#include "vantu/extensions/windows/ExtensionServices.h"

#include "platform/clock/Clock.h"
#include "display/waterfall/DisplaysManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/windows/CfgSheet.h"

namespace vantu {

NetworkLinks& ExtensionServices::Links() const { return links ? *links : NetworkLinks::Instance(); }

CfgSheet* ExtensionServices::Sheet() const
{
    return (displays ? *displays : DisplaysManager::Instance()).GetCfgSheet();
}

void ExtensionServices::AddToSheet(CfgSheet& sheet, CfgExtension* page) { sheet.AddExtensionPage(page); }

std::int64_t ExtensionServices::TickMs() const
{
    return tickMs ? tickMs() : static_cast<std::int64_t>(platform::clock::TickCount64());
}

} // namespace vantu
