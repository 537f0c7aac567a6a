#pragma once
// The three settings dialogs of the target logger, run modally from the
// main dialog's Configure menu: the target settings (numbering and folders),
// the log column choice and the heading source. Each copies the settings in
// when it opens and out when it is closed with OK; Cancel changes nothing.

#include "contactbook/ContactbookSettings.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace contactbook {

// "Configure Nerivade Contact Book": numbers taken when they read as
// integers ("%i", else the old value stays), paths of at most 250 characters.
class CSetupDialog : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int PathLimit = 250;
    enum : int { IDC_INCREMENT = 1026, IDC_NEXT_TARGET = 1027, IDC_NEXT_CANDIDATE = 1028, IDC_LOG_NAME = 1029,
                 IDC_TARGET_PATH = 1030, IDC_CANDIDATE_PATH = 1031, IDC_SEQUENCE = 1032 };

    explicit CSetupDialog(ContactbookSettings& settings, platform::ui::Window* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    ContactbookSettings& settings_;
    std::string sequence_, nextTarget_, increment_, logName_, targetPath_, nextCandidate_, candidatePath_;
};

// "Log File Confguration": the 23 switches of the target logs.
class ASCIILoggingConfiguration : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    struct Box {
        int id;
        const char* text;
        int ContactbookSettings::*field;
    };
    static const Box Boxes[23];

    explicit ASCIILoggingConfiguration(ContactbookSettings& settings, platform::ui::Window* parent = nullptr);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    ContactbookSettings& settings_;
    int states_[23] = {};
};

// "Navigation Overrides": the course over ground as the heading.
class NavigationOverrides : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int { IDC_USE_COURSE = 1080 };

    explicit NavigationOverrides(ContactbookSettings& settings, platform::ui::Window* parent = nullptr);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    ContactbookSettings& settings_;
    bool useCourse_ = false;
};

} // namespace contactbook
