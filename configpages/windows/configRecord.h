#pragma once
// The record configuration dialogs: the record file size and the free space
// warning, and the output files beside the record (XTF, SEG-Y, stave data,
// name matching) with the SEG-Y options. Storage fields change under the
// store's lock (StorageSettingsStore::Change), so a change that playback or
// recording makes meanwhile is kept.

#include <string>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

struct StorageSettings;

// What the three dialogs share: the two size fields with their spins.
class RecordDialog : public ConfigDialog {
public:
    void RefreshIfChanged() override;

protected:
    RecordDialog(const platform::ui::DialogTemplate& dialogTemplate, const ConfigPageServices& services);
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    StorageSettingsStore& Storage() const;
    StorageSettings Settings() const;
    // Changes the live storage record under its lock.
    void ChangeStorage(const std::function<void(StorageSettings&)>& change);
    // The sizes into the texts and shadows.
    void LoadSizes();
    // True when a size moved since it was loaded.
    bool SizesMoved() const;
    // A check box or radio button: the controls in, the change, the controls out.
    void OnChoice(const std::function<void(StorageSettings&)>& change);

private:
    void OnRecordSize();
    void OnDiskFree();
    void OnRecordSizeSpin(int direction);
    void OnDiskFreeSpin(int direction);

    std::string m_maxSize, m_diskFree;
    std::int32_t shadowMaxSize_ = 0, shadowDiskFree_ = 0;
};

class configRecord : public RecordDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configRecord(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct Boxes {
        int segy = 0, diagnostic = 0, xtf = 0, matchNames = 0, stave = 0;
        bool operator==(const Boxes&) const = default;
    };
    static Boxes BoxesOf(const StorageSettings& s);
    Boxes m_;
    bool firstRefresh_ = true;
};

// The SEG-Y dialogs of the geophysical and the sub-bottom types.
class configRecordGeo : public RecordDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configRecordGeo(const ConfigPageServices& services);
    void LoadFromSettings() override;

protected:
    configRecordGeo(const platform::ui::DialogTemplate& dialogTemplate, const ConfigPageServices& services);
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void LoadSegy(const StorageSettings& s);
    virtual void OnNewFile();

    int m_newFile = 0;
    int m_dataFormat = -1;  // 0 IBM, 1 IEEE
    int m_textHeader = -1;  // 0 ASCII, 1 EBCDIC
};

class configRecordSBPP : public configRecordGeo {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configRecordSBPP(const ConfigPageServices& services);
    void LoadFromSettings() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnNewFile() override;

private:
    int m_segy = 0, m_xtf = 0;
};

}  // namespace nerivade
