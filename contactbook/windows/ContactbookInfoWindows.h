#pragma once
// The two information windows beside the main dialog: "Navigation Offsets"
// and "Target Information", read-only views of the current target refreshed
// from the main dialog's timer. Closing one clears its open flag; the main
// dialog destroys it at its next tick. A refresh redraws only what changed.

#include "contactbook/TargetInformation.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <string>

namespace contactbook {

class target;

class navOffsetsDisplay : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr std::array<int, 7> LabelIds{1042, 1043, 1044, 1045, 1046, 1048, 1049};
    static constexpr std::array<int, 7> ValueIds{1017, 1018, 1019, 1020, 1021, 1026, 1027};

    navOffsetsDisplay(bool& openFlag, platform::ui::Window* parent = nullptr)
        : Dialog(Template, parent), open_(openFlag)
    {
    }
    // True when a text changed.
    bool Refresh(const target* current);

protected:
    void OnCancel() override;
    void OnOK() override { OnCancel(); }

private:
    bool& open_;
    bool shown_ = false;
    NavigationOffsetTexts last_;
};

class targetInfoDisplay : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr std::array<int, 10> LabelIds{1031, 1032, 1033, 1034, 1035, 1036, 1037, 1039, 1047, 1102};
    static constexpr std::array<int, 10> ValueIds{1022, 1023, 1008, 1009, 1010, 1011, 1012, 1014, 1024, 1103};

    targetInfoDisplay(bool& openFlag, platform::ui::Window* parent = nullptr)
        : Dialog(Template, parent), open_(openFlag)
    {
    }
    bool Refresh(const target* current, int headingSource);

protected:
    void OnCancel() override;
    void OnOK() override { OnCancel(); }

private:
    bool& open_;
    bool shown_ = false;
    std::array<std::string, 10> labels_;
    std::array<std::string, 10> values_;
};

} // namespace contactbook
