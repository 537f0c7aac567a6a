/*
 * Looks up a control's tool tip and, when there is none, builds a visible placeholder containing
 * its id.
 */
#include "bathymetry/windows/BathyDialogServices.h"

#include <cstdio>

namespace nerivade {

std::string ToolTipFrom(const std::map<int, const char*>& table, int controlId)
{
    if (const auto it = table.find(controlId); it != table.end())
        return it->second;
    char text[80];
    std::snprintf(text, sizeof text, "missing toolTip: %d", controlId);
    return text;
}

} // namespace nerivade
