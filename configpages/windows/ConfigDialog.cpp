/*
 * Gives the configuration dialogs their common steps: reaching the alert settings, committing
 * typed or stepped numbers, and filling and reading drop-down lists. The commit methods reach a
 * setting only through the two callbacks: store takes the number in range, then live is asked for
 * the text. List entries carry their value as item data, which is what the caller gets back, not a
 * position.
 */
#include "configpages/windows/ConfigDialog.h"

#include "configpages/ConfigRules.h"
#include "controlpages/PanelNumbers.h"
#include "core/StatusSettingsStore.h"

namespace nerivade {

using namespace platform::ui;

// Only a reference to the services is kept, so they must outlive the dialog.
ConfigDialog::ConfigDialog(const DialogTemplate& dialogTemplate, const ConfigPageServices& services)
    : ControlPanel(dialogTemplate, services), config_(services)
{
}

AlertSettings ConfigDialog::Alerts() const
{
    return config_.status ? config_.status->GetAlertSettings() : StatusSettingsStore::Instance().GetAlertSettings();
}

// Chooses the store by the same test as Alerts, so a copy read there goes back to where it came
// from.
void ConfigDialog::StoreAlerts(const AlertSettings& a) const
{
    (config_.status ? *config_.status : StatusSettingsStore::Instance()).SetAlertSettings(a);
}

void ConfigDialog::CommitFloat(std::string& text, const char* format, double low, double high,
                               const std::function<double()>& live, const std::function<void(double)>& store)
{
    if (const std::optional<double> typed = ReadTypedNumber(text))
        store(ClampTo(*typed, low, high));
    // Read after the store, so the text shows the value in force whether the entry was taken,
    // limited or refused.
    text = FormatNumber(format, live());
}

void ConfigDialog::CommitInt(std::string& text, const char* format, std::int32_t low, std::int32_t high,
                             const std::function<std::int32_t()>& live,
                             const std::function<void(std::int32_t)>& store, IntRead read)
{
    const std::optional<std::int32_t> typed = read == IntRead::I ? ReadTypedInt(text) : ReadTypedDecimal(text);
    if (typed)
        store(ClampInt(*typed, low, high));
    text = FormatInt(format, live());
}

void ConfigDialog::StepIntField(std::string& text, const char* format, int direction, std::int32_t low,
                                std::int32_t high, const std::function<std::int32_t()>& live,
                                const std::function<void(std::int32_t)>& store)
{
    // The step starts from the live value, not from text typed but not yet committed. Direction 0
    // only rewrites the text.
    if (direction != 0)
        store(StepInt(live(), direction, low, high));
    text = FormatInt(format, live());
}

void ConfigDialog::FillList(int id, const std::vector<ListEntry>& entries, std::optional<std::int32_t> select)
{
    ComboBoxCtrl list = GetComboBox(id);
    if (!list.Exists())
        return;
    // Emptied first, so filling the list again does not double its entries.
    list.ResetContent();
    int selected = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Position -1 appends, and the index returned is the one the item data belongs to.
        const int at = list.InsertString(-1, entries[i].text);
        list.SetItemData(at, entries[i].value);
        if (select && *select == entries[i].value)
            selected = at;
    }
    list.SetCurSel(selected);
}

std::optional<std::int32_t> ConfigDialog::ListChoice(int id)
{
    ComboBoxCtrl list = GetComboBox(id);
    // A list that does not exist reads like one without a selection.
    const int sel = list.Exists() ? list.GetCurSel() : -1;
    if (sel < 0)
        return std::nullopt;
    return static_cast<std::int32_t>(list.GetItemData(sel));
}

void ConfigDialog::EnableControls(std::initializer_list<int> ids, bool enable)
{
    for (int id : ids)
        GetDlgItem(id).EnableWindow(enable);
}

void ConfigDialog::ShowControls(std::initializer_list<int> ids, bool show)
{
    for (int id : ids)
        GetDlgItem(id).ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace nerivade
