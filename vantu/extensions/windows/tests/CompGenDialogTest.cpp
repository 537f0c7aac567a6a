// The compensation filter dialog driven as the operator would: a generation
// from a measured-looking impulse response fills the four graphs and writes
// the filter, OK keeps the settings, a gating threshold outside 1 .. 99 is
// refused, and failed generations say why and count nothing.
#include "vantu/extensions/windows/SedClassCompGen.h"

#include "core/LittleEndian.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CPlotWnd.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::Dialog;
using platform::ui::DialogDriver;
using G = SedClassCompGen;

// A transducer's ringing: a 20 kHz tone decaying over a millisecond, sampled
// at 100 kHz, as the graph page saves it (real values).
void WriteRinging(const std::string& path)
{
    const int count = 400;
    // Three 32-bit header integers take 12 bytes and each sample 4, so 400 samples make a file of
    // 1612 bytes.
    std::vector<std::uint8_t> bytes(12 + 4 * std::size_t(count));
    nerivade::LeWriteI32(bytes, 0, 10000);
    nerivade::LeWriteI32(bytes, 4, 0);
    nerivade::LeWriteI32(bytes, 8, 0);
    for (int i = 0; i < count; ++i) {
        const double t = i * 1e-5;
        // At five samples a cycle, sample 3 (30 us) is about -0.51 from the tone alone; the added
        // 0.3 makes it about -0.21, a single step off the smooth ringing.
        const float v = static_cast<float>(std::exp(-t / 2e-4) * std::sin(2 * std::numbers::pi * 20000 * t)
                                           + (i == 3 ? 0.3 : 0.0));
        nerivade::LeWriteFloat(bytes, 12 + 4 * std::size_t(i), v);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // dialog opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct DialogRig {
    TempProfile profile;
    fs::path folder;

    DialogRig()
    {
        // The running test's name is part of the folder, so tests of this suite running side by
        // side do not share files.
        folder = fs::temp_directory_path()
                 / ("compgen-dialog-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Leftovers of an aborted run go first; an old comp.dat would upset the checks that no
        // filter was written.
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteRinging((folder / "ring.dat").string());
        // TimePercent and MaxGain are left out on purpose: the tests check their defaults, and
        // that a refused value leaves the key missing.
        profile.Write("[SedClasCompGen]\nIRFile=" + (folder / "ring.dat").string() + "\nCompFile="
                      + (folder / "comp.dat").string() + "\nFreq0=5000\nFreq1=10000\nFreq2=30000\nFreq3=40000\n");
    }
    ~DialogRig() { fs::remove_all(folder); }

    // The script runs inside DoModal and ends by clicking OK or Cancel, whose id becomes the
    // result. The cast to G is unchecked, so a script must not open another kind of modal dialog.
    int Run(G& dialog, const std::function<void(G&, DialogDriver&)>& script)
    {
        auto previous = Dialog::SetModalHook([&](Dialog& d) {
            DialogDriver driver(d);
            script(static_cast<G&>(d), driver);
        });
        const int result = dialog.DoModal();
        Dialog::SetModalHook(previous);
        return result;
    }
};

// A graph that does not exist also counts as 0 samples, so a test that needs the difference checks
// the pointer first.
int Samples(const G& d, int graph)
{
    int n = 0;
    if (d.Graph(graph))
        d.Graph(graph)->GetTraceData(0, n);
    return n;
}

TEST(CompGenDialog, AGenerationFillsTheFourGraphsAndOkKeepsTheSettings)
{
    DialogRig rig;
    platform::process::MessageBoxRecorder boxes;
    G dialog;
    const int result = rig.Run(dialog, [&](G& d, DialogDriver& driver) {
        EXPECT_EQ(d.GetDlgItemText(G::IdFreq2), "30000");
        EXPECT_EQ(d.GetDlgItemText(G::IdTimePercent), "1");
        EXPECT_EQ(d.GetDlgItemText(G::IdMaxGain), "5");
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(d.Graph(i), nullptr);
            // Only the sizes are compared: each graph must fill its frame control, wherever the
            // two lie on the screen.
            const auto graph = d.Graph(i)->GetWindowRect();
            const auto frame = d.GetDlgItem(G::GraphFrames[std::size_t(i)]).GetWindowRect();
            EXPECT_EQ(graph.right - graph.left, frame.right - frame.left) << i;
            EXPECT_EQ(graph.bottom - graph.top, frame.bottom - frame.top) << i;
            EXPECT_EQ(Samples(d, i), 0);
        }
        // Both values differ from the defaults checked above, so the profile checks at the end can
        // tell stored settings from defaults.
        driver.Retype(G::IdMaxGain, "20");
        driver.Retype(G::IdTimePercent, "3");
        driver.Click(G::IdGenerate);
        EXPECT_EQ(d.SuccessCount(), 1);
        EXPECT_EQ(Samples(d, 0), 400);
        EXPECT_EQ(Samples(d, 1), 4 * 512);
        EXPECT_EQ(Samples(d, 2), 4 * 512);
        EXPECT_GT(Samples(d, 3), 8);
        EXPECT_EQ(d.CompFileName(), (rig.folder / "comp.dat").string());
        EXPECT_FLOAT_EQ(d.Graph(0)->XAxisMax(), 4.0f) << "400 samples of 10 us in ms";
        // Samples 10 us apart mean a rate of 100000 per second, which is where this axis ends.
        EXPECT_FLOAT_EQ(d.Graph(1)->XAxisMax(), 100000.0f);
        // The filter's length is not fixed here, so the axis is checked against the count at 0.005
        // a sample: 200 samples would end it at 1.0.
        EXPECT_FLOAT_EQ(d.Graph(3)->XAxisMax(), 0.005f * float(Samples(d, 3)));
        platform::ui::Application::PumpMessages();
        const fs::path shots = fs::current_path() / "screenshots";
        fs::create_directories(shots);
        const std::string shot = (shots / "vantu-compensation-filter.png").string();
        ASSERT_TRUE(driver.SaveScreenshot(shot));
        EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
        // A name typed after the generation was never written.
        driver.Retype(G::IdCompFile, (rig.folder / "other.dat").string());
        driver.Click(platform::ui::IDOK);
    });
    EXPECT_EQ(result, platform::ui::IDOK);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(dialog.CompFileName(), (rig.folder / "comp.dat").string());
    EXPECT_FALSE(fs::exists(rig.folder / "other.dat"));
    EXPECT_TRUE(fs::exists(rig.folder / "comp.dat"));
    // The threshold is stored as a plain integer, the gain as a float with six decimals, so the
    // text differs from the "20" typed.
    EXPECT_EQ(rig.profile.Read("SedClasCompGen", "TimePercent"), "3");
    EXPECT_EQ(rig.profile.Read("SedClasCompGen", "MaxGain"), "20.000000");
}

TEST(CompGenDialog, AGatingThresholdOutsideOneToNinetyNineIsRefused)
{
    DialogRig rig;
    platform::process::MessageBoxRecorder boxes;
    G dialog;
    const int result = rig.Run(dialog, [&](G& d, DialogDriver& driver) {
        // The nearest integers outside the range, one at each end.
        for (const char* text : {"0", "100"}) {
            driver.Retype(G::IdTimePercent, text);
            driver.Click(G::IdGenerate);
            EXPECT_EQ(d.SuccessCount(), 0) << text;
            driver.Click(platform::ui::IDOK);
            // A refused OK must leave the dialog open, otherwise the next value and the final
            // Cancel would have nothing to act on.
            EXPECT_FALSE(d.GetResult() == platform::ui::IDOK) << "still open after " << text;
        }
        driver.Click(platform::ui::IDCANCEL);
    });
    EXPECT_EQ(result, platform::ui::IDCANCEL);
    // Two values, each refused once by Generate and once by OK, make four boxes.
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.text, "Please enter an integer between 1 and 99.");
    EXPECT_FALSE(fs::exists(rig.folder / "comp.dat"));
    EXPECT_EQ(rig.profile.Read("SedClasCompGen", "TimePercent"), "<missing>");
}

TEST(CompGenDialog, FailedGenerationsSayWhyAndCountNothing)
{
    DialogRig rig;
    // Each row spoils one setting and names the box expected. 1000 puts the second frequency below
    // the first, 5000; the folder "no" is never created, so the filter cannot be written there.
    const struct {
        int id;
        std::string text;
        const char* box;
        const char* title;
    } cases[] = {
        {G::IdIRFile, (rig.folder / "missing.dat").string(), G::NoFileText, G::FailedTitle},
        {G::IdFreq1, "1000", CompFilterGenerator::TaperErrorText, CompFilterGenerator::TaperErrorTitle},
        {G::IdCompFile, (rig.folder / "no" / "comp.dat").string(), G::NotWrittenText, G::FailedTitle},
        {G::IdFreq0, "900000", G::NoFilterText, G::FailedTitle},
    };
    for (const auto& c : cases) {
        // A new recorder and dialog for each case keep the box and success counts separate, while
        // the folder and profile are shared by all four.
        platform::process::MessageBoxRecorder boxes;
        G dialog;
        rig.Run(dialog, [&](G& d, DialogDriver& driver) {
            driver.Retype(c.id, c.text);
            // With only the first frequency raised, the four would be out of order as in the
            // second case. Equal values keep them from descending, so the run gets as far as the
            // missing filter.
            if (c.id == G::IdFreq0)
                for (int id : {G::IdFreq1, G::IdFreq2, G::IdFreq3})
                    driver.Retype(id, "900000");
            driver.Click(G::IdGenerate);
            EXPECT_EQ(d.SuccessCount(), 0) << c.box;
            // The filter graph stays empty even in the third case, where only the writing of the
            // file fails.
            EXPECT_EQ(Samples(d, 3), 0) << c.box;
            EXPECT_EQ(d.CompFileName(), "") << c.box;
            driver.Click(platform::ui::IDCANCEL);
        });
        // An assertion that stops the test, because the next lines index the first box.
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.box;
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        EXPECT_EQ(boxes.Boxes()[0].caption, c.title);
        EXPECT_FALSE(fs::exists(rig.folder / "comp.dat")) << c.box;
    }
}

} // namespace
} // namespace vantu::test
