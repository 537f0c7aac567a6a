/*
 * Shows the owner's variables as rows and writes edits straight back through the pointers the
 * items hold, so those variables must outlive the list. Attach must come before Refresh, which
 * creates the columns and rows. A click goes to OnClick, which toggles a flag or opens the row for
 * editing; the edited text comes back through OnEndEdit, is stored by PropertyParseValue and shown
 * again by Refresh in the form PropertyFormatValue gives.
 */
#include "vantu/windows/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vantu {

namespace {

// Held to 0..9 decimals, the same upper limit as the number format below, so that text and scaling
// agree.
double PowerOfTen(int decimals)
{
    return std::pow(10.0, std::clamp(decimals, 0, 9));
}

} // namespace

std::string PropertyFormatValue(const PropertyItem& item)
{
    switch (item.kind) {
    case PropertyItem::Flag: {
        // A shift by 32 or more is undefined, so the bit is checked before the word is read.
        if (item.flagWord == nullptr || item.bit < 0 || item.bit > 31) return {};
        const bool set = (*item.flagWord >> item.bit & 1u) != 0;
        if (item.labels) return set ? item.labels->second : item.labels->first;
        return set ? "Yes" : "No";
    }
    case PropertyItem::Number: {
        if (item.number == nullptr) return {};
        char text[64];
        if (item.decimals < 1) {
            std::snprintf(text, sizeof text, "%d", *item.number);
        } else {
            char format[16];
            // Builds the format itself first: 2 decimals make "%7.2f", and a stored 1250 shows as
            // 12.50, padded to 7 characters.
            std::snprintf(format, sizeof format, "%%7.%df", std::min(item.decimals, 9));
            std::snprintf(text, sizeof text, format, *item.number / PowerOfTen(item.decimals));
        }
        return text;
    }
    case PropertyItem::Text:
        if (item.text == nullptr || item.size < 1) return {};
        // The buffer may be full without a terminator; strnlen stops at its size.
        return std::string(item.text, strnlen(item.text, static_cast<std::size_t>(item.size)));
    case PropertyItem::Heading:
        break;
    }
    return {};
}

bool PropertyParseValue(PropertyItem& item, const std::string& text)
{
    if (item.kind == PropertyItem::Number) {
        double value = 0;
        if (item.number == nullptr || std::sscanf(text.c_str(), "%lf", &value) != 1 || std::isnan(value)) return false;
        // With 2 decimals a typed 1.256 becomes 125.6 + 0.5, cut to 126. The item's minimum must
        // not exceed its maximum, as std::clamp requires.
        const double scaled = std::trunc(value * PowerOfTen(item.decimals) + 0.5);
        // Clamped before the conversion, so that no value is out of the int range.
        *item.number = static_cast<std::int32_t>(std::clamp(scaled, static_cast<double>(item.minimum),
                                                            static_cast<double>(item.maximum)));
        return true;
    }
    if (item.kind == PropertyItem::Text) {
        if (item.text == nullptr || item.size < 1) return false;
        // One byte is kept for the terminator: a buffer of 8 takes 7 bytes of text.
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(item.size - 1));
        std::memcpy(item.text, text.data(), n);
        item.text[n] = '\0';
        return true;
    }
    return false;
}

void PropertyList::Attach(platform::ui::ListCtrl list, std::string nameTitle, std::string valueTitle)
{
    list_ = list;
    nameTitle_ = std::move(nameTitle);
    valueTitle_ = std::move(valueTitle);
}

void PropertyList::AddHeading(std::string name)
{
    PropertyItem item;
    item.kind = PropertyItem::Heading;
    item.name = std::move(name);
    items_.push_back(std::move(item));
}

void PropertyList::AddFlagItem(std::string name, std::uint32_t* flagWord, int bit,
                               std::optional<std::pair<std::string, std::string>> labels)
{
    PropertyItem item;
    item.kind = PropertyItem::Flag;
    item.flagWord = flagWord;
    item.bit = bit;
    item.labels = std::move(labels);
    item.name = std::move(name);
    items_.push_back(std::move(item));
}

void PropertyList::AddNumberItem(std::string name, std::int32_t* value, int minimum, int maximum, int decimals)
{
    PropertyItem item;
    item.kind = PropertyItem::Number;
    item.number = value;
    item.minimum = minimum;
    item.maximum = maximum;
    item.decimals = decimals;
    item.editable = true;
    item.name = std::move(name);
    items_.push_back(std::move(item));
}

void PropertyList::AddTextItem(std::string name, char* buffer, int size, bool editable)
{
    PropertyItem item;
    item.kind = PropertyItem::Text;
    item.text = buffer;
    item.size = size;
    item.editable = editable;
    item.name = std::move(name);
    items_.push_back(std::move(item));
}

void PropertyList::Refresh()
{
    const int count = GetItemCount();
    if (list_.GetItemCount() != count) {
        list_.DeleteAllItems();
        // Rows may be rebuilt again later, but the columns are inserted only while there are none.
        if (list_.GetColumnCount() == 0) {
            list_.InsertColumn(0, valueTitle_, platform::ui::LVCFMT_LEFT, 100);
            list_.InsertColumn(1, nameTitle_, platform::ui::LVCFMT_LEFT, 100);
            list_.SetColumnOrder({1, 0});
        }
        for (int i = 0; i < count; ++i) {
            const int row = list_.InsertItem(i, PropertyFormatValue(items_[static_cast<std::size_t>(i)]));
            list_.SetItemText(row, 1, items_[static_cast<std::size_t>(i)].name);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::string value = PropertyFormatValue(items_[static_cast<std::size_t>(i)]);
        if (list_.GetItemText(i, 0) != value) list_.SetItemText(i, 0, value);
    }
}

// The pointer goes stale when a later Add call makes the vector grow.
PropertyItem* PropertyList::GetItem(int index)
{
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return &items_[static_cast<std::size_t>(index)];
}

PropertyItem* PropertyList::Selected(int& row)
{
    row = list_.GetSelectionMark();
    return GetItem(row);
}

bool PropertyList::CanEditSelected()
{
    int row = -1;
    const PropertyItem* item = Selected(row);
    return item != nullptr && item->editable &&
           (item->kind == PropertyItem::Number || item->kind == PropertyItem::Text);
}

bool PropertyList::OnClick()
{
    int row = -1;
    PropertyItem* item = Selected(row);
    if (item == nullptr) return false;
    if (item->kind == PropertyItem::Flag && item->flagWord != nullptr && item->bit >= 0 && item->bit <= 31) {
        *item->flagWord ^= 1u << item->bit;
        Refresh();
        return true;
    }
    if (CanEditSelected()) {
        // Remembered before editing starts, so that OnEndEdit stores into this row even if the
        // selection has moved by then.
        editRow_ = row;
        list_.EditLabel(row);
    }
    return false;
}

bool PropertyList::OnEndEdit(const std::optional<std::string>& text)
{
    // Cleared at once, so a cancelled edit leaves no row behind for the next one. An edit not
    // begun by OnClick finds its row through the selection.
    int row = editRow_;
    editRow_ = -1;
    PropertyItem* item = row >= 0 ? GetItem(row) : Selected(row);
    if (item == nullptr || !text) return false;
    const std::string shown = list_.GetItemText(row, 0);
    // The value is stored before the texts are compared, so entering the same text again stores it
    // yet gives false.
    if (!PropertyParseValue(*item, *text) || *text == shown) return false;
    list_.SetItemText(row, 0, *text);
    // Replaces the typed text by that of the stored value: 150 typed at a limit of 100 ends up as
    // 100.
    Refresh();
    return true;
}

} // namespace vantu
