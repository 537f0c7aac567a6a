#pragma once
// Runs a report-style list view of typed options: on/off bits of a flag word,
// scaled integers, headings and texts, one row each, the value in the row's
// main text (the only text a list view edits in place) and the name in the
// second column, shown first. The items point at the owner's variables.
//
// How a value is shown and how an edited text is stored are the free
// functions PropertyFormatValue and PropertyParseValue, which need no window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace vantu {

struct PropertyItem {
    enum Kind : int { Flag = 0, Number = 2, Heading = 3, Text = 4 };
    Kind kind = Heading;
    std::uint32_t* flagWord = nullptr;  // Flag
    std::int32_t* number = nullptr;     // Number
    char* text = nullptr;               // Text
    std::optional<std::pair<std::string, std::string>> labels;  // Flag: shown for clear, set
    int bit = 0;                        // Flag
    int minimum = 0;                    // Number
    int maximum = 0;                    // Number
    int decimals = 0;                   // Number: stored = shown x 10^decimals
    int size = 0;                       // Text: buffer size in bytes
    bool editable = false;
    std::string name;
};

// The value text: a flag's label (or "Yes"/"No"), a number with "%d" or with
// "%7.<decimals>f" of the stored value / 10^decimals, a heading's nothing, a
// text's buffer.
std::string PropertyFormatValue(const PropertyItem& item);
// Stores an edited text: a number is read with "%lf", scaled, rounded and
// clamped to its limits (a text that does not start with a number, or that
// is not a number, stores nothing); a text is copied and cut to the buffer.
// True when stored.
bool PropertyParseValue(PropertyItem& item, const std::string& text);

class PropertyList {
public:
    void Attach(platform::ui::ListCtrl list, std::string nameTitle, std::string valueTitle);
    void AddHeading(std::string name);
    // labels: the texts for the bit clear and set; none shows "No" and "Yes".
    void AddFlagItem(std::string name, std::uint32_t* flagWord, int bit,
                     std::optional<std::pair<std::string, std::string>> labels = std::nullopt);
    void AddNumberItem(std::string name, std::int32_t* value, int minimum, int maximum, int decimals);
    void AddTextItem(std::string name, char* buffer, int size, bool editable);

    // Rewrites the rows: all of them when their count differs from the
    // items', else only those whose value text changed.
    void Refresh();
    PropertyItem* GetItem(int index);
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    std::string FormatValue(const PropertyItem& item) const { return PropertyFormatValue(item); }
    bool ParseValue(PropertyItem& item, const std::string& text) { return PropertyParseValue(item, text); }

    // A row is selected and its item is an editable number or text.
    bool CanEditSelected();
    // A click on the selected row: a flag toggles (true); an editable number
    // or text starts editing in place (false).
    bool OnClick();
    // The end of an edit; a cancelled one gives none. True when a value was
    // stored and the text differs from the value shown before the edit.
    bool OnEndEdit(const std::optional<std::string>& text);

private:
    PropertyItem* Selected(int& row);

    platform::ui::ListCtrl list_;
    std::string nameTitle_;
    std::string valueTitle_;
    std::vector<PropertyItem> items_;
    int editRow_ = -1;
};

} // namespace vantu
