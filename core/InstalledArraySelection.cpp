/*
 * Mirrors the sonar's list of array configurations into display strings and carries one switch
 * from the operator's choice to the command. Refresh compares the link's connection counter and
 * the controller's list version with those seen last, and rebuilds only when one has moved.
 * RequestSwitch sets the chosen entry aside and Confirm sends from that copy, so Confirm acts only
 * after a RequestSwitch that returned true.
 */
#include "core/InstalledArraySelection.h"

#include "core/LittleEndian.h"
#include "core/SonarCommandLink.h"
#include "core/SonarIF.h"

#include <algorithm>
#include <cstring>

namespace nerivade {

InstalledArraySelection::InstalledArraySelection(SonarIF& sonar) : sonar_(sonar) {}

std::string InstalledArraySelection::DisplayText(std::span<const std::uint8_t> entry)
{
    // A text that fills its field has no NUL, so the scan stops at 100 bytes, or at the end of a
    // shorter entry, and never runs into the configuration text.
    const std::size_t limit = std::min(entry.size(), DisplayTextSize);
    const auto* text = reinterpret_cast<const char*>(entry.data());
    return std::string(text, strnlen(text, limit));
}

std::string InstalledArraySelection::StatusText() const
{
    if (count_ < 0)
        return "Sonar Not Connected";
    if (count_ == 0)
        return "No Valid Configurations";
    return {};
}

bool InstalledArraySelection::Refresh()
{
    SonarController& controller = sonar_.Controller();
    SonarCommandLink* link = controller.Link();
    // Without a link the counter reads 0, which is even and so counts as not connected.
    const int counter = link ? link->GetConnectionCounter() : 0;
    if (counter != lastCounter_) {
        lastCounter_ = counter;
        built_ = false;
    }
    const int version = controller.GetConfigListVersion();
    if (version != lastVersion_) {
        lastVersion_ = version;
        built_ = false;
    }
    if (built_)
        return false;

    items_.clear();
    if (counter & 1) {
        count_ = std::min(controller.GetConfigCount(), MaxShown);
        for (int i = 0; i < count_; ++i) {
            std::array<std::uint8_t, SonarController::ConfigurationEntrySize> entry{};
            controller.GetConfigEntry(i, entry);
            items_.push_back(DisplayText(entry));
            if (LeRead32(entry, CurrentFlagOffset) != 0)
                inForce_ = i;
        }
    } else {
        count_ = -1;
    }
    built_ = true;
    // A choice made from the old list ends here: a Confirm that comes after the rebuild sends
    // nothing.
    switchPending_ = false;
    return true;
}

bool InstalledArraySelection::RequestSwitch(int selection)
{
    if (switchPending_)
        return false;
    if (selection < 0 || selection >= count_ || selection == inForce_)
        return false;
    sonar_.Controller().GetConfigEntry(selection, chosen_);
    switchPending_ = true;
    return true;
}

void InstalledArraySelection::Confirm(bool ok)
{
    if (!switchPending_)
        return;
    if (!ok) {
        switchPending_ = false;
        return;
    }
    // Only the 256 bytes from offset 100 go out; the display text and the current flag are left
    // behind.
    if (SonarCommandLink* link = sonar_.Controller().Link())
        link->SendCommand(chosen_.data() + ConfigurationTextOffset, static_cast<int>(ConfigurationTextSize),
                          MessageTypeSwitch, 0, 0, 0);
}

} // namespace nerivade
