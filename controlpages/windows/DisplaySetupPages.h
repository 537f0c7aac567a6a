#pragma once
// The display and set-up pages of the display window's strip by page slot:
// video gains (16, 17, 19, 20, 22, 23), heave (28), grids (29, 30, 31) and
// the Disk page (43). Null for a slot built elsewhere.

#include "controlpages/windows/proppagePlayback.h"

namespace nerivade {

class CSubBottomData;
class DisplayControlPage;

DisplayControlPage* CreateDisplaySetupPage(int slot, CSubBottomData& document, const DiskPageContext& disk);

}  // namespace nerivade
