#pragma once
// The serial port configuration: the COM port and line speed of the primary,
// secondary and time-only navigation inputs, the cable counter, the KP input,
// the multiplexer monitor and the remote COM ports that relay the sonar's
// logical serial ports. A choice is stored at once and the input concerned
// reopens its port. Two layouts: two remote ports (ConfigSerial) or six
// (ConfigSerialC).

#include <array>
#include <map>
#include <vector>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

struct NavigationInputSettings;

class SerialConfigDialog : public ConfigDialog {
public:
    enum class Kind { Navigation, Time, Cable, Kp, Mux, Remote };
    struct Row {
        Kind kind;
        int index;  // navigation port entry (0, 1, 3) or remote entry
        int check, port, baud, logical;
        const char* title;
        const char* text;
        int column, line;
    };

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void MarkForUpdate() override { MarkShowAgain(); }

protected:
    SerialConfigDialog(const platform::ui::DialogTemplate& dialogTemplate, const std::vector<Row>& rows,
                       bool sixRemotes, const ConfigPageServices& services);
    static platform::ui::DialogTemplate MakeTemplate(int id, int rows, const std::vector<Row>& layout,
                                                     bool muxHidden);
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct Shown {
        std::int32_t enable = 0, port = 0, baud = 0, logical = 0;
    };
    GeneralSettings& General() const;
    RemoteSerialRelay& Relay() const;
    void ReopenRelay(int index);
    // The live values of a row.
    Shown Live(const Row& row, const NavigationInputSettings& nav) const;
    void FillPortList(int id, std::int32_t value, const PortTable& table, const char* zero);
    void FillBaudList(int id, std::int32_t value);
    // The list's choice when it differs from what the list showed.
    std::optional<std::int32_t> NewChoice(int id);
    bool Differs();
    void OnCheck(const Row& row, std::size_t i);
    void OnPort(const Row& row, std::size_t i);
    void OnBaud(const Row& row, std::size_t i);
    void OnLogical(const Row& row, std::size_t i);
    // A navigation field under the navigation lock: stored when it differs.
    enum class Field { Enable, Port, Baud };
    void StoreNavigation(const Row& row, std::size_t i, Field field, std::int32_t value);

    std::vector<Row> rows_;
    bool sixRemotes_;
    PortTable present_{};
    PortTable logical_{};
    std::vector<Shown> shown_;
    std::vector<int> m_enable;
    // The value each list showed when filled or last chosen.
    std::map<int, std::int32_t> displayed_;
    bool loaded_ = false;
};

class ConfigSerial : public SerialConfigDialog {
public:
    static const std::vector<Row> kRows;
    static const platform::ui::DialogTemplate Template;
    explicit ConfigSerial(const ConfigPageServices& services) : SerialConfigDialog(Template, kRows, false, services) {}
};

class ConfigSerialC : public SerialConfigDialog {
public:
    static const std::vector<Row> kRows;
    static const platform::ui::DialogTemplate Template;
    explicit ConfigSerialC(const ConfigPageServices& services) : SerialConfigDialog(Template, kRows, true, services) {}
};

}  // namespace nerivade
