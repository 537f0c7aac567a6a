#pragma once
// What the display and set-up pages of the display window's strip share with
// the transmit pages: the handlers bound as every strip page binds them and
// the show-again flag (raised by a load, cleared once the controls show the
// members). On top of that they edit the display channel records under the
// store's channel lock and the display data object's own settings.
//
// The handler pattern of every field:
//
//   void OnGainTyped() {
//       TakeMembers();                                   // controls -> members
//       EditChannel(2, [&](DisplayProcessingParameters& p) {
//           if (auto v = ReadWholeNumber(m_gain)) { p.TVG = ClampWhole(*v, -600, 600); Stored(p); }
//           m_gain = FormatWhole("%3i", p.TVG);          // always from the record
//       });
//       ShowMembers();                                   // members -> controls
//   }

#include <string>

#include "controlpages/PanelNumbers.h"
#include "controlpages/PageRules.h"
#include "controlpages/windows/TransmitPages.h"

namespace nerivade {

class CSubBottomData;
class DisplayParameterStore;
class DisplayProcessingParameters;

class DisplaySetupPage : public ControlStripPage {
public:
    // Every page template of the strip is this big (dialog units).
    static constexpr int kWidth = 670, kHeight = 50;

protected:
    // data may be null: such a page loads nothing and its handlers only
    // exchange with the controls.
    DisplaySetupPage(const platform::ui::DialogTemplate& dialogTemplate, int slot, CSubBottomData* data);
    // A page without display data that reaches the sonar settings.
    DisplaySetupPage(const platform::ui::DialogTemplate& dialogTemplate, int slot, const TransmitPageContext& context);

    CSubBottomData* Data() const { return data_; }
    DisplayParameterStore* Store() const;

    // Runs `edit` on a channel record under the channel lock (an index outside
    // 0..3 is channel 0); with no store it does nothing.
    template <class Edit>
    void EditChannel(int channel, Edit&& edit);
    // Marks a record changed; call inside EditChannel when a value was stored.
    void Stored(DisplayProcessingParameters& record);

    void TakeMembers();
    void ShowMembers();
    // The needs-update flag: raised by a load, cleared by ShowAgain().
    void Loaded() { MarkShowAgain(); }

private:
    DisplayProcessingParameters& Lock(int channel);
    void Unlock(int channel);
    CSubBottomData* data_;
};

template <class Edit>
void DisplaySetupPage::EditChannel(int channel, Edit&& edit)
{
    if (Store() == nullptr)
        return;
    DisplayProcessingParameters& record = Lock(channel);
    struct Release {
        DisplaySetupPage& page;
        int channel;
        ~Release() { page.Unlock(channel); }
    } release{*this, channel};
    edit(record);
}

// A whole number written with a printf format of one int conversion ("%3i").
std::string FormatWhole(const char* format, int value);

}  // namespace nerivade
