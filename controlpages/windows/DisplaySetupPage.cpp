/*
 * Gives the display pages access to the channel records and to the exchange between members and
 * controls. A handler takes the members, edits a record through EditChannel, which pairs Lock with
 * Unlock, marks it with Stored and shows the members again.
 */
#include "controlpages/windows/DisplaySetupPage.h"

#include <cstdio>

#include "display/DisplayParameterStore.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"

namespace nerivade {

DisplaySetupPage::DisplaySetupPage(const platform::ui::DialogTemplate& dialogTemplate, int slot, CSubBottomData* data)
    // The display pages pass on no per-ping readouts.
    : ControlStripPage(dialogTemplate, slot, TransmitPageContext{nullptr, data ? data->SystemType() : 0, nullptr, nullptr},
                       0, 0),
      data_(data)
{
}

DisplaySetupPage::DisplaySetupPage(const platform::ui::DialogTemplate& dialogTemplate, int slot,
                                   const TransmitPageContext& context)
    : ControlStripPage(dialogTemplate, slot, TransmitPageContext{context.sonar, context.systemType, nullptr, nullptr}, 0,
                       0),
      data_(nullptr)
{
}

DisplayParameterStore* DisplaySetupPage::Store() const { return data_ ? &data_->Host().Store() : nullptr; }

// Store() is dereferenced unchecked here; EditChannel returns early without a store, so go through
// it.
DisplayProcessingParameters& DisplaySetupPage::Lock(int channel) { return Store()->LockChannelParameters(channel); }

void DisplaySetupPage::Unlock(int channel) { Store()->UnlockChannelParameters(channel); }

void DisplaySetupPage::Stored(DisplayProcessingParameters& record) { Store()->MarkChannelChanged(record); }

void DisplaySetupPage::TakeMembers()
{
    // Without a window the exchange is skipped and a handler works on the members as they stand.
    if (HasWindow())
        UpdateData(true);
}

void DisplaySetupPage::ShowMembers()
{
    if (HasWindow())
        UpdateData(false);
}

std::string FormatWhole(const char* format, int value)
{
    // Longer results are cut to 47 characters by snprintf.
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace nerivade
