/*
 * Polls the cable function of the services and shows cable out and speed with two decimals.
 * RefreshIfChanged compares the reading with the kept one and calls UpdateText on a difference,
 * which rebuilds both texts and raises the show-again flag; ShowAgain then writes them out through
 * DoDataExchange.
 */
#include "controlpages/windows/CableCounter1.h"

#include "controlpages/PanelNumbers.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate CableCounter1::Template{330, "Cable Counter", 92, 35, DS_CAPTION | DS_SYSMENU, {
    Label("Cable Length:", 5, 6, 45, 12),
    Label(1239, "", 50, 6, 40, 12),
    Label("Cable Speed:", 5, 20, 44, 12),
    Label(1051, "", 50, 20, 40, 12),
}, DialogFont{"MS Sans Serif", 24}};

CableCounter1::CableCounter1(const ControlPanelServices& services) : ControlPanel(Template, services) {}

std::pair<float, float> CableCounter1::Reading() const
{
    return Services().cable ? Services().cable() : std::pair<float, float>{0.0f, 0.0f};
}

void CableCounter1::DoDataExchange(DataExchange& dx)
{
    dx.Text(1239, m_out);
    dx.Text(1051, m_speed);
}

void CableCounter1::UpdateText()
{
    const auto [out, speed] = Reading();
    keptOut_ = out;
    keptSpeed_ = speed;
    m_out = FormatNumber("%.2f", out);
    m_speed = FormatNumber("%.2f", speed);
    MarkShowAgain();
}

void CableCounter1::RefreshIfChanged()
{
    const auto [out, speed] = Reading();
    // The kept values start at -1, so a first reading of 0 and 0 still counts as a change.
    if (out != keptOut_ || speed != keptSpeed_)
        UpdateText();
    ShowAgain();
}

}  // namespace nerivade
