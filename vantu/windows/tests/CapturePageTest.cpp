// The "Capture" tab on a capture of its own: the display limit, the whole
// file name, the enabling by units and by state, and the status line.

#include "platform/ui/DialogDriver.h"
#include "vantu/windows/CfgCapture.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

namespace vantu::test {
namespace {

using namespace platform::ui;
using C = CfgCapture;

TEST(CapturePage, TypedValuesStayWithinTheDisplaysAndTheRecord)
{
    JpegCapture capture;
    C page(capture, [] { return 3; });
    ShownAlone shown(page);
    page.SheetTick();
    DialogDriver driver(page);
    driver.Retype(C::IdDisplay, "5");
    driver.Focus(C::IdQuality);
    EXPECT_EQ(capture.GetSettings().Display, 2);
    const std::string name(JpegCaptureSettings::FileNameMax + 20, 'n');
    driver.Retype(C::IdFileName, name);
    driver.Focus(C::IdQuality);
    EXPECT_EQ(capture.GetSettings().FileName, name.substr(0, JpegCaptureSettings::FileNameMax));
    // A name of the record's whole length survives a store of another field.
    driver.Retype(C::IdQuality, "75");
    driver.Focus(C::IdDisplay);
    EXPECT_EQ(capture.GetSettings().FileName.size(), JpegCaptureSettings::FileNameMax);
    EXPECT_EQ(capture.GetSettings().QualityFactor, 75);
}

TEST(CapturePage, UnitsAndTheCaptureStateEnableTheControls)
{
    JpegCapture capture;
    C page(capture, [] { return 3; });
    ShownAlone shown(page);
    page.SheetTick();
    DialogDriver driver(page);
    // "Disabled" distance units: the indicator, new-file and annotation controls go grey.
    EXPECT_FALSE(page.GetDlgItem(C::IdNewFileEvery).IsWindowEnabled());
    driver.ChooseComboItem(C::IdDistanceUnits, 1); // "Meters"
    EXPECT_EQ(capture.GetSettings().GridWidthTracesMaxUnits, 2);
    for (int id : {C::IdDistanceEvery, C::IdDepthEvery, C::IdNewFileEvery, C::IdAnnotateDistance})
        EXPECT_TRUE(page.GetDlgItem(id).IsWindowEnabled()) << id;
    // Idle: only Begin. No display data: Begin starts nothing.
    EXPECT_TRUE(page.GetDlgItem(C::IdBegin).IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(C::IdEnd).IsWindowEnabled());
    driver.Click(C::IdBegin);
    EXPECT_EQ(capture.State(), JpegCapture::Idle);
    // Acquiring (set elsewhere): the next tick shows it.
    capture.SetState(JpegCapture::Acquiring);
    page.Poll();
    EXPECT_FALSE(page.GetDlgItem(C::IdBegin).IsWindowEnabled());
    EXPECT_TRUE(page.GetDlgItem(C::IdCancel).IsWindowEnabled());
    EXPECT_EQ(page.GetDlgItemText(C::IdStatus), "ACQUIRE Ping 0 Lines 0 MB 0");
    driver.Click(C::IdCancel);
    EXPECT_EQ(capture.State(), JpegCapture::Idle);
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(C::IdStatus), "IDLE ");
    EXPECT_EQ(JpegCapture::StatusText(JpegCapture::Saving, {}), "SAVING ");
    EXPECT_EQ(JpegCapture::StatusText(JpegCapture::Cancelling, {}), "CANCEL ");
}

} // namespace
} // namespace vantu::test
