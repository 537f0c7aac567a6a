#pragma once
// The picture outputs' configuration: the thermal printer (configPrintMP) and
// one channel of the JPEG image capture (configImageCapture). Both share the
// look settings: formatting, banner, depth scale, annotation and the ping
// replication. Fields change under the owner's parameter lock and are marked
// changed so the print or capture thread takes them.

#include <array>
#include <mutex>
#include <string>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

class PrinterParameters;

class PictureDialog : public ConfigDialog {
public:
    // A look check box: its field, shown inverted where the field removes.
    struct Check {
        int id;
        std::int32_t PrinterParameters::*field;
        bool inverted;
        bool outputToo;  // also marks the output changed (capture's banner)
    };

protected:
    PictureDialog(const platform::ui::DialogTemplate& dialogTemplate, std::vector<Check> checks,
                  const ConfigPageServices& services);
    virtual std::unique_lock<std::mutex> Lock() = 0;
    virtual PrinterParameters& Params() = 0;

    void DoDataExchange(platform::ui::DataExchange& dx) override;
    // Check values from the record; true when one differed.
    bool LoadChecks(const PrinterParameters& p);
    // The replication list: "1" to "4"; a value outside is shown as "1" and
    // set to 1. Returns true when it was repaired.
    bool FillReplicationList(PrinterParameters& p);
    void OnReplication(bool markOutput);

    std::vector<Check> checks_;
    std::vector<int> m_checks;
    std::int32_t shownReplication_ = 0;
    bool listsFilled_ = false;

private:
    void OnCheck(std::size_t i);
};

class configPrintMP : public PictureDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configPrintMP(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void FillLists();

protected:
    std::unique_lock<std::mutex> Lock() override;
    PrinterParameters& Params() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    int PortAccessMode() const { return Config().portAccessMode ? Config().portAccessMode() : 2; }
    void ShowNetworkFields(bool show);
    void OnModel();
    void OnInterface();
    void OnHost();
    void OnBasePort();

    std::string m_host, m_basePort;
    std::int32_t shownPort_ = 0, shownType_ = 0, shownMethod_ = 0, shadowBasePort_ = 0;
    std::int32_t customPort_ = 0;
};

class configImageCapture : public PictureDialog {
public:
    static const platform::ui::DialogTemplate Template;
    configImageCapture(const ConfigPageServices& services, int channel);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    int Channel() const { return channel_; }

protected:
    std::unique_lock<std::mutex> Lock() override;
    PrinterParameters& Params() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnQuality();

    int channel_;
    std::string m_quality;
    std::int32_t shadowQuality_ = 0, shadowInvertPrint_ = 0, shadowReverseBanner_ = 0;
    std::int32_t shownDecimation_ = 0, shownSampleDecimation_ = 0;
};

}  // namespace nerivade
