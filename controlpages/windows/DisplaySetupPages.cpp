/*
 * Makes the page object for a numbered slot of the display window. Each case allocates a new page
 * with plain new and nothing here keeps or frees it, so the caller holds the result. The pages are
 * built on the document, apart from slot 43, which gets the disk context instead, and an unlisted
 * slot gives null.
 */
#include "controlpages/windows/DisplaySetupPages.h"

#include "controlpages/windows/GridsHeavePages.h"
#include "controlpages/windows/VideoGainsPage.h"

namespace nerivade {

DisplayControlPage* CreateDisplaySetupPage(int slot, CSubBottomData& document, const DiskPageContext& disk)
{
    switch (slot) {
    case 16: return new VideoGainsPage(VideoGainsKind::Display, &document);
    case 17: return new VideoGainsPage(VideoGainsKind::DisplaySS, &document);
    case 19: return new VideoGainsPage(VideoGainsKind::DisplaySB, &document);
    case 20: return new VideoGainsPage(VideoGainsKind::DisplaySBPP, &document);
    case 22: return new VideoGainsPage(VideoGainsKind::DisplayGEO, &document);
    case 23: return new VideoGainsPage(VideoGainsKind::DisplayIMP, &document);
    case 28: return new proppageHeave(&document);
    case 29: return new GridsPage(GridsKind::Motif, &document);
    case 30: return new GridsPage(GridsKind::MotifSS, &document);
    case 31: return new GridsPage(GridsKind::MotifSB, &document);
    case 43: return new proppagePlayback(disk);
    default: break;
    }
    return nullptr;
}

}  // namespace nerivade
