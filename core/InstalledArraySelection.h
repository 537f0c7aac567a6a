#pragma once
// The logic of the installed array selection: the list of array
// configurations the sonar reported (reply 200), which one is in force, and
// the switch to another one (message 201) once the operator confirmed it.
// The dialog shows what this holds and passes the operator's choices in; it
// runs on the user-interface thread.
//
// Configuration entry (364 bytes): a display text at 0 (at most 100 bytes,
// NUL-terminated unless all are used), the 256-byte configuration text at
// 100 that names the configuration to the sonar, and a current flag at 356.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nerivade {

class SonarIF;

class InstalledArraySelection {
public:
    static constexpr int MaxShown = 10;
    static constexpr std::size_t DisplayTextSize = 100;
    static constexpr std::size_t ConfigurationTextOffset = 100;
    static constexpr std::size_t ConfigurationTextSize = 256;
    static constexpr std::size_t CurrentFlagOffset = 356;
    static constexpr std::uint16_t MessageTypeSwitch = 201;

    explicit InstalledArraySelection(SonarIF& sonar);

    // Rebuilds the list when the command link reconnected or the sonar sent
    // a new list; true when it did (the view must show it again).
    bool Refresh();

    bool IsBuilt() const { return built_; }
    // -1 while the sonar is not connected.
    int Count() const { return count_; }
    const std::vector<std::string>& Items() const { return items_; }
    // The entry in force, -1 for none known.
    int InForce() const { return inForce_; }
    bool ComboShown() const { return count_ > 0; }
    // "Sonar Not Connected", "No Valid Configurations" or empty.
    std::string StatusText() const;

    // The operator chose entry `selection`: true when the switch needs the
    // operator's confirmation (then Confirm follows); false when nothing is
    // to be done (a switch is pending, or the entry is already in force).
    bool RequestSwitch(int selection);
    // The confirmation's answer: OK sends the switch, which stays pending
    // until the next rebuild; Cancel forgets it.
    void Confirm(bool ok);
    bool SwitchPending() const { return switchPending_; }

    static std::string DisplayText(std::span<const std::uint8_t> entry);

private:
    SonarIF& sonar_;
    bool built_ = false;
    bool switchPending_ = false;
    int lastVersion_ = -1;
    int lastCounter_ = -1;
    int count_ = -1;
    int inForce_ = -1;
    std::vector<std::string> items_;
    std::array<std::uint8_t, 364> chosen_{};
};

} // namespace nerivade
