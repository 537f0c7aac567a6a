#pragma once
// "Sonar Serial Configuration": the sonar's own serial ports (up to four) as
// its system configuration reports them; the operator enables or disables a
// port and picks its baud rate and parser, and every change goes to the sonar
// at once as a serial port configuration command carrying the port's entry.

#include "navigation/SonarSerialPortEntry.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nerivade {

class SonarCommandLink;

// Where the dialog finds the sonar's last system configuration message.
class SystemConfigurationSource {
public:
    virtual ~SystemConfigurationSource() = default;
    // Moves whenever a new configuration message replaces the stored one.
    virtual std::int32_t ChangeCount() const = 0;
    // A copy of the payload of the live message from the sonar; false when none.
    virtual bool LivePayload(std::vector<std::uint8_t>& payload) const = 0;
};

class SonarSerialConfigurationDialog : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int RowCount = 4;
    static constexpr int StatusText = 1648;
    // Row r's controls.
    static constexpr int GroupBox(int r) { return 1628 + r; }
    static constexpr int PortLabel(int r) { return 1632 + 4 * r; }
    static constexpr int PortText(int r) { return 1614 + 4 * r; }
    static constexpr int TypeText(int r) { return 1615 + 4 * r; }
    static constexpr int EnabledCheck(int r) { return 1219 + r; }
    static constexpr int BaudCombo(int r) { return 1612 + 4 * r; }
    static constexpr int ParserCombo(int r) { return 1613 + 4 * r; }

    SonarSerialConfigurationDialog(SonarCommandLink& link, const SystemConfigurationSource& configuration);

    // `closed` clears the owner's open flag for this dialog.
    void SetOwner(std::function<void()> closed) { closed_ = std::move(closed); }
    // The owner's periodic update, while the dialog is visible.
    void RefreshIfChanged();

    // The parser combo's position of a parser code ("None" for an unknown code).
    static int ParserPosition(std::int32_t code);
    static const char* PortTypeText(int type);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void LoadRows();
    void OnEnabled(int row);
    void OnBaud(int row);
    void OnParser(int row);
    void Send(int row);

    SonarCommandLink& link_;
    const SystemConfigurationSource& configuration_;
    std::function<void()> closed_;
    std::array<SonarSerialPortEntry, RowCount> entries_ {};
    std::array<int, RowCount> enabled_ {};
    std::array<std::string, RowCount> portText_ {};
    std::array<std::string, RowCount> typeText_ {};
    std::string status_;
    int rowCount_ = -1;
    bool loaded_ = false;
    std::int32_t changeCountSeen_ = 0;
    int connectionSeen_ = -1;
};

}  // namespace nerivade
