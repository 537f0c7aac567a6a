#include "controlpages/windows/DisplaySetupPages.h"

#include "controlpages/windows/BottomTrackPages.h"
#include "controlpages/windows/FormatPages.h"
#include "controlpages/windows/GridsHeavePages.h"
#include "controlpages/windows/PrinterPages.h"
#include "controlpages/windows/VideoGainsPage.h"
#include "recording/PrintManager.h"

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
    case 24: return new FormatPage(FormatKind::Format, &document);
    case 25: return new FormatPage(FormatKind::FormatSS, &document);
    case 26: return new FormatPage(FormatKind::FormatSB, &document);
    case 27: return new FormatPage(FormatKind::FormatSBPP, &document);
    case 28: return new proppageHeave(&document);
    case 29: return new GridsPage(GridsKind::Motif, &document);
    case 30: return new GridsPage(GridsKind::MotifSS, &document);
    case 31: return new GridsPage(GridsKind::MotifSB, &document);
    case 32: return new BottomTrackPage(BottomTrackKind::MP, &document, disk.sonar);
    case 33: return new BottomTrackPage(BottomTrackKind::IMP, &document, disk.sonar);
    case 34: return new BottomTrackPage(BottomTrackKind::SS, &document, disk.sonar);
    case 35: return new BottomTrackPage(BottomTrackKind::Zov, &document, disk.sonar);
    case 36: return new BottomTrackPage(BottomTrackKind::SBPP, &document, disk.sonar);
    case 37: return new PrinterPage(PrinterKind::MP, &document, &PrintManager::Instance());
    case 38: return new PrinterPage(PrinterKind::SS, &document, &PrintManager::Instance());
    case 40: return new PrinterPage(PrinterKind::GEO, &document, &PrintManager::Instance());
    case 43: return new proppagePlayback(disk);
    default: break;
    }
    return nullptr;
}

}  // namespace nerivade
