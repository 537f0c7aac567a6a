// The target logger's main dialog as the operator sees it: the title
// Nerivade looks for, a snippet received through the links' inbound queue on
// the timer, Save, Delete, Open and Close by their controls, the zoom bounds,
// remarks kept to the target's field, the tag list, the minimum size and the
// Measurements window (with screenshots in the build tree); and the whole
// program's start and stop with its settings file.

#include "contactbook/windows/CContactbookApp.h"
#include "contactbook/windows/CContactbookDlg.h"
#include "contactbook/windows/PictureButtonFaces.h"
#include "contactbook/windows/ContactbookInfoWindows.h"
#include "contactbook/windows/mensurationDisplay.h"
#include "contactbook/windows/CIconCombobox.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"

#include "contactbook/TargetLinks.h"
#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "core/TargetStartBody.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/WorkArea.h"
#include "platform/ui/SystemMenu.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace contactbook {
namespace {

namespace fs = std::filesystem;
using namespace test;
using platform::ui::DialogDriver;

class ScriptedChooser : public platform::ui::CommonDialogs {
public:
    std::optional<std::string> file;
    platform::ui::FileDialogRequest lastFile;
    std::optional<platform::ui::FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest& r) override
    {
        lastFile = r;
        if (!file)
            return std::nullopt;
        const fs::path p(*file);
        return platform::ui::FileDialogResult{p.parent_path().string(), {p.filename().string()}};
    }
    std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest&) override { return std::nullopt; }
    std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF, const platform::ui::Window*) override
    {
        return std::nullopt;
    }
};

Bytes Start(int lines)
{
    nerivade::TargetStartBody body;
    body.lineCount = lines;
    body.pingNumber = 100;
    body.sample = 2;
    body.soundSpeed = 1500;
    body.metresPerPixel = 0.2;
    body.systemType = 12;
    Bytes payload(nerivade::TargetStartBody::Size);
    body.Write(std::span<std::uint8_t, nerivade::TargetStartBody::Size>(payload.data(), payload.size()));
    return MakeMessage(nerivade::MessageTypeTargetStart, payload);
}

Bytes End(int lines)
{
    Bytes payload(4);
    nerivade::LeWriteI32(payload, 0, lines);
    return MakeMessage(nerivade::MessageTypeTargetEnd, payload);
}

// A snippet of four lines, the marked ping among them, put into the
// dialog's inbound queue as the links put it; true once the dialog's timer
// has made it the current target.
bool ReceiveSnippet(CContactbookDlg& dialog)
{
    nerivade::MessageQueue* inbound = dialog.Reception().Inbound();
    Put(inbound, Start(4));
    for (int i = 0; i < 4; ++i)
        Put(inbound, MakeLine({.ping = 98 + i, .samples = 16}));
    Put(inbound, End(4));
    return platform::ui::Application::PumpUntil(
        [&] { return dialog.Reception().Current() != nullptr && nerivade::MessageQueueCount(inbound) == 0; },
        platform::testing::kEventBound);
}

// As a link thread does: the whole message as one block into the queue.
class MainDialog : public ::testing::Test {
protected:
    MainDialog() : dir_("dialog"), dialog_(settings_)
    {
        fs::create_directories(dir_.Path() / "targets");
        fs::create_directories(dir_.Path() / "candidates");
        settings_.targetPath = dir_ / "targets";
        settings_.candidatePath = dir_ / "candidates";
        settings_.SequenceNumber = 3;
        settings_.NextTarget = 12;
        settings_.NextCandidate = 7;
        previousChooser_ = platform::ui::SetChoosers(chooser_);
        EXPECT_TRUE(dialog_.Create());
        dialog_.ShowWindow(platform::ui::SW_SHOW);
    }
    ~MainDialog() override { platform::ui::SetChoosers(previousChooser_); }

    // A snippet of `lines` lines put into the inbound queue the links feed;
    // the dialog's own timer takes it.
    void SendSnippet(int lines)
    {
        nerivade::MessageQueue* inbound = dialog_.Reception().Inbound();
        Put(inbound, Start(lines));
        for (int i = 0; i < lines; ++i)
            Put(inbound, MakeLine({.ping = 100 - lines / 2 + i, .samples = 16}));
        Put(inbound, End(lines));
        ASSERT_TRUE(platform::ui::Application::PumpUntil(
            [&] { return nerivade::MessageQueueCount(inbound) == 0 && dialog_.Reception().Current() != nullptr; },
            platform::testing::kEventBound));
    }
    std::string Target(const std::string& name) { return (dir_.Path() / "targets" / name).string(); }
    std::string Candidate(const std::string& name) { return (dir_.Path() / "candidates" / name).string(); }

    TempFolder dir_;
    ContactbookSettings settings_;
    std::shared_ptr<ScriptedChooser> chooser_ = std::make_shared<ScriptedChooser>();
    std::shared_ptr<platform::ui::CommonDialogs> previousChooser_;
    CContactbookDlg dialog_;
};

TEST_F(MainDialog, CarriesTheTitleNerivadeLooksForAndHandsItsQueueToTheLinks)
{
    EXPECT_EQ(dialog_.GetWindowText(), "Nerivade Contact Book");
    EXPECT_TRUE(platform::process::WindowTitleRegistry::IsRegistered("Nerivade Contact Book"));
    EXPECT_EQ(TargetLinks::Instance().Inbound(), dialog_.Reception().Inbound());
}

TEST_F(MainDialog, SaveAndDeleteByTheirControls)
{
    SendSnippet(6);
    EXPECT_TRUE(fs::exists(Candidate("Candidate7.cdt")));
    DialogDriver(dialog_).Click(IDC_SAVE);
    EXPECT_EQ(dialog_.Reception().Current(), nullptr);
    EXPECT_TRUE(fs::exists(Target("Target-3-12.tgt")));
    EXPECT_FALSE(fs::exists(Candidate("Candidate7.cdt")));
    EXPECT_EQ(settings_.NextTarget, 13);

    // The picture buttons and the menu's ids do the same.
    SendSnippet(4);
    EXPECT_TRUE(fs::exists(Candidate("Candidate8.cdt")));
    DialogDriver(dialog_).Click(IDC_DELETE_PICTURE);
    EXPECT_EQ(dialog_.Reception().Current(), nullptr);
    EXPECT_FALSE(fs::exists(Candidate("Candidate8.cdt")));
    SendSnippet(4);
    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_FILE_DELETE));
    EXPECT_FALSE(fs::exists(Candidate("Candidate9.cdt")));

    // Without a target both only clear.
    DialogDriver(dialog_).Click(IDC_SAVE);
    DialogDriver(dialog_).Click(IDC_DELETE);
    EXPECT_EQ(settings_.NextTarget, 13);
}

TEST_F(MainDialog, OpenAndClose)
{
    SendSnippet(6);
    DialogDriver(dialog_).Click(IDC_SAVE);
    ASSERT_TRUE(fs::exists(Target("Target-3-12.tgt")));

    chooser_->file = Target("Target-3-12.tgt");
    DialogDriver(dialog_).Click(IDC_OPEN_PICTURE);
    EXPECT_EQ(chooser_->lastFile.title, "Select Any Nerivade Target File");
    EXPECT_EQ(chooser_->lastFile.initialFolder, settings_.targetPath);
    ASSERT_NE(dialog_.Reception().Current(), nullptr);
    EXPECT_EQ(dialog_.Reception().Current()->targetNumber, 12);

    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_FILE_CLOSE));
    EXPECT_EQ(dialog_.Reception().Current(), nullptr);
    EXPECT_TRUE(fs::exists(Target("Target-3-12.tgt")));  // closing keeps the file

    // A cancelled choice and a file that cannot be read leave no target.
    chooser_->file.reset();
    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_FILE_OPEN));
    EXPECT_EQ(dialog_.Reception().Current(), nullptr);
    chooser_->file = dir_ / "targets/missing.tgt";
    DialogDriver(dialog_).Click(IDC_OPEN_PICTURE);
    EXPECT_EQ(dialog_.Reception().Current(), nullptr);
}

TEST_F(MainDialog, AboutFromTheSystemMenu)
{
    std::string shown;
    auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
        shown = d.GetWindowText();
        d.EndDialog(platform::ui::IDOK);
    });
    EXPECT_TRUE(platform::ui::ChooseSystemMenuItem(dialog_, IDM_ABOUTBOX));
    platform::ui::Dialog::SetModalHook(previous);
    EXPECT_EQ(shown, "About Nerivade Contact Book");
}

TEST_F(MainDialog, ZoomStopsAtItsBounds)
{
    struct Case {
        double from;
        int button;
        int clicks;
        double to;
    };
    for (const Case c : {Case{0.0051, IDC_ZOOM_IN, 1, 0.0051 * 2 / 3}, Case{0.0051, IDC_ZOOM_IN, 5, 0.0051 * 2 / 3},
                         Case{0.9, IDC_ZOOM_OUT, 1, 1.35}, Case{0.9, IDC_ZOOM_OUT, 4, 1.35},
                         Case{0.1, IDC_ZOOM_IN, 1, 0.1 * 2 / 3}}) {
        dialog_.Reception().SetScale(c.from);
        for (int i = 0; i < c.clicks; ++i)
            DialogDriver(dialog_).Click(c.button);
        EXPECT_NEAR(dialog_.Reception().Scale(), c.to, 1e-12) << c.from << " x" << c.clicks;
    }
}

TEST_F(MainDialog, RemarksReachTheTargetCutToItsField)
{
    SendSnippet(4);
    const std::string typed(200, 'r');
    DialogDriver(dialog_).Type(IDC_REMARKS, typed);
    DialogDriver(dialog_).Focus(IDC_SAVE);  // leaving the box hands the text over
    ASSERT_NE(dialog_.Reception().Current(), nullptr);
    EXPECT_EQ(std::string(dialog_.Reception().Current()->remarks.data()), typed.substr(0, 127));
    EXPECT_EQ(dialog_.RemarksText(), typed);
}

TEST_F(MainDialog, WithoutTagsTheDialogSaysSoInPlaceOfTheList)
{
    // The test runs where no ".\Target Tags" index exists.
    EXPECT_FALSE(dialog_.GetComboBox(IDC_TAG).IsWindowVisible());
    EXPECT_TRUE(dialog_.GetDlgItem(IDC_TAG_MISSING).IsWindowVisible());
    EXPECT_EQ(dialog_.GetDlgItemText(IDC_TAG_MISSING), "No tag index:\n.\\Target Tags\\tagIndex.txt");
}

// The suite's default index and pictures, installed in the working folder:
// every tag is offered with its own picture.
TEST(MainDialogTags, TheDefaultIndexOffersEveryTagWithItsPicture)
{
    TempFolder dir("default-tags");
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    fs::copy(CONTACTBOOK_DEFAULT_TAGS, "Target Tags", fs::copy_options::recursive);
    {
        ContactbookSettings settings;
        CContactbookDlg dialog(settings);
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(platform::ui::SW_SHOW);
        platform::ui::ComboBoxCtrl box = dialog.GetComboBox(IDC_TAG);
        ASSERT_GE(box.GetCount(), 5);
        EXPECT_TRUE(box.IsWindowVisible());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_TAG_MISSING).IsWindowVisible());
        EXPECT_EQ(box.GetLBText(0), "Unclassified");
        nerivade::tags list;
        list.Load();
        for (int index = 0; index < box.GetCount(); ++index) {
            SCOPED_TRACE(box.GetLBText(index));
            // The tag's position in the list is its index: the mapper looks it up by that.
            EXPECT_EQ(list.Entries()[static_cast<std::size_t>(index)].index, index);
            platform::draw::Bitmap item(200, CIconCombobox::ItemHeight);
            platform::draw::DrawingContext dc(item);
            platform::ui::ComboBoxCtrl::DrawItem draw{dc, {0, 0, 200, CIconCombobox::ItemHeight}, index,
                                                      box.GetLBText(index), index};
            CIconCombobox::DrawItem(draw, list);
            const platform::draw::COLORREF back = item.GetPixel(25, 1);
            int drawn = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    drawn += item.GetPixel(x, y) != back ? 1 : 0;
            EXPECT_GT(drawn, 10) << "no picture";
            EXPECT_NE(item.GetPixel(8, 8), platform::draw::RGB(255, 0, 0)) << "the cross of a missing picture";
        }
    }
    fs::current_path(before);
}

TEST_F(MainDialog, KeepsItsMinimumClientSize)
{
    const platform::ui::Rect outer = dialog_.GetWindowRect();
    dialog_.MoveWindow({outer.left, outer.top, outer.left + 100, outer.top + 60});
    platform::ui::Application::PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    const platform::ui::Rect client = dialog_.GetClientRect();
    EXPECT_GE(client.Width(), CContactbookDlg::MinimumClientWidth);
    EXPECT_GE(client.Height(), CContactbookDlg::MinimumClientHeight);
}

TEST_F(MainDialog, MeasurementsWindowBesideTheDialog)
{
    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_VIEW_MEASUREMENTS));
    mensurationDisplay* view = dialog_.Measurements();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsWindowVisible());
    // The View item is ticked while its window shows; the others not. (The
    // dialog's first tick opens the target information beside it too, early
    // or late: each item is judged by its own window.)
    const auto ticked = [&](int id) { return (dialog_.GetMenu().GetMenuState(id) & platform::ui::MF_CHECKED) != 0; };
    const auto shows = [](const platform::ui::Dialog* v) { return v != nullptr && v->HasWindow() && v->IsWindowVisible(); };
    EXPECT_TRUE(ticked(ID_VIEW_MEASUREMENTS));
    EXPECT_EQ(ticked(ID_VIEW_TARGET_INFORMATION), shows(dialog_.TargetInformation()));
    EXPECT_EQ(ticked(ID_VIEW_NAVIGATION_OFFSETS), shows(dialog_.NavigationOffsets()));
    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_VIEW_MEASUREMENTS)); // chosen again: still shown
    EXPECT_TRUE(ticked(ID_VIEW_MEASUREMENTS));
    EXPECT_EQ(view->GetDlgItemText(1067), "NA");
    const platform::ui::Rect main = dialog_.GetWindowRect();
    const platform::ui::Rect at = view->GetWindowRect();
    const platform::ui::Rect work = platform::ui::WorkAreaOf(dialog_);
    ASSERT_FALSE(work.IsEmpty());
    // Right of the dialog's client area (the frames may add a pixel or two)
    // where the screen has room, else moved back onto it: never off it.
    const int beside = main.left + dialog_.GetClientRect().right + 1;
    if (beside + (at.right - at.left) <= work.right) {
        EXPECT_NEAR(at.left, beside, 4);
    }
    EXPECT_GE(at.left, work.left);
    EXPECT_LE(at.right, work.right + 4);
    EXPECT_GE(at.top, work.top);
    EXPECT_LE(at.bottom, work.bottom + 4);

    SendSnippet(6);
    dialog_.Tick();
    EXPECT_NE(view->GetDlgItemText(1067).find("Meters"), std::string::npos);

    const std::string shots = CONTACTBOOK_SCREENSHOT_DIR;
    fs::create_directories(shots);
    EXPECT_TRUE(DialogDriver(dialog_).SaveScreenshot(shots + "/contactbook-main.png"));
    EXPECT_TRUE(DialogDriver(*view).SaveScreenshot(shots + "/contactbook-measurements.png"));

    // Closing it lets the dialog let it go at the next tick.
    DialogDriver(*view).Close();
    dialog_.Tick();
    EXPECT_EQ(dialog_.Measurements(), nullptr);
    EXPECT_FALSE(ticked(ID_VIEW_MEASUREMENTS));
}

// The three views beside the dialog, as placed: right of its client area by
// a pixel; Target Information and Measurements 50 pixels down, the second
// opened directly under the first whichever opens first; Navigation Offsets
// down by the client height. None covers another, and all follow the dialog
// when it moves.
TEST_F(MainDialog, ViewsStackBesideTheDialogInEitherOrderAndFollowIt)
{
    const platform::ui::Rect work = platform::ui::WorkAreaOf(dialog_);
    dialog_.MoveWindow({work.left + 10, work.top + 10, work.left + 390, work.top + 530});
    ASSERT_TRUE(platform::ui::Application::PumpUntil([&] { return dialog_.GetClientRect().right == 380; },
                                                     platform::testing::kEventBound));
    auto overlap = [](const platform::ui::Rect& a, const platform::ui::Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const bool informationFirst : {true, false}) {
        SCOPED_TRACE(informationFirst ? "Target Information first" : "Measurements first");
        if (informationFirst) {
            dialog_.Tick();  // the two views open beside the dialog once it shows
            EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_VIEW_NAVIGATION_OFFSETS));
        } else {
            DialogDriver(*dialog_.Measurements()).Close();
            DialogDriver(*dialog_.TargetInformation()).Close();
            dialog_.Tick();
            ASSERT_EQ(dialog_.Measurements(), nullptr);
            EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_VIEW_MEASUREMENTS));
            EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(ID_VIEW_TARGET_INFORMATION));
        }
        ASSERT_NE(dialog_.Measurements(), nullptr);
        ASSERT_NE(dialog_.TargetInformation(), nullptr);
        ASSERT_NE(dialog_.NavigationOffsets(), nullptr);
        const platform::ui::Rect outer = dialog_.GetWindowRect();
        const platform::ui::Rect client = dialog_.GetClientRect();
        const platform::ui::Rect m = dialog_.Measurements()->GetWindowRect();
        const platform::ui::Rect i = dialog_.TargetInformation()->GetWindowRect();
        const platform::ui::Rect n = dialog_.NavigationOffsets()->GetWindowRect();
        for (const platform::ui::Rect& v : {m, i, n}) {
            // Right of the client area by a pixel, and of the frame round it.
            EXPECT_EQ(v.left, std::max(outer.left + client.right, outer.right) + 1);
            EXPECT_FALSE(overlap(v, outer));
        }
        const platform::ui::Rect& first = informationFirst ? i : m;
        const platform::ui::Rect& second = informationFirst ? m : i;
        EXPECT_EQ(first.top, outer.top + 50);
        EXPECT_EQ(second.top, first.bottom + 1);
        EXPECT_EQ(n.top, outer.top + client.bottom);
        EXPECT_FALSE(overlap(m, i));
        EXPECT_FALSE(overlap(m, n));
        EXPECT_FALSE(overlap(i, n));
    }
    // The dialog moves: the views with it.
    const platform::ui::Rect m = dialog_.Measurements()->GetWindowRect();
    const platform::ui::Rect n = dialog_.NavigationOffsets()->GetWindowRect();
    const platform::ui::Rect r = dialog_.GetWindowPlacement().rcNormalPosition;
    dialog_.MoveWindow({r.left + 40, r.top + 30, r.right + 40, r.bottom + 30});
    EXPECT_TRUE(platform::ui::Application::PumpUntil(
        [&] { return dialog_.Measurements()->GetWindowRect().left == m.left + 40; }, platform::testing::kEventBound));
    EXPECT_EQ(dialog_.Measurements()->GetWindowRect().top, m.top + 30);
    EXPECT_EQ(dialog_.NavigationOffsets()->GetWindowRect().left, n.left + 40);
    EXPECT_EQ(dialog_.NavigationOffsets()->GetWindowRect().top, n.top + 30);
}

// The menu bar in the order and with the command ids the operator's
// documents give; command 1025 opens the target settings as the menu does;
// after the ASCII logging settings both logs begin again with a header line.
TEST_F(MainDialog, MenusAndTheirCommands)
{
    const std::vector<platform::ui::MenuItemTemplate>* menu = platform::ui::MenuResource(IDR_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    std::vector<int> ids;
    for (const auto& popup : *menu) {
        titles.push_back(popup.text);
        for (const auto& item : popup.popup)
            if (item.id > 0)
                ids.push_back(item.id);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Configure", "&View"}));
    EXPECT_EQ(ids, (std::vector<int>{57601, 57602, 32775, 32776, 32774, 32777, 32781, 32782, 32779, 32780, 32778}));

    std::vector<std::string> shown;
    auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
        shown.push_back(d.GetWindowText());
        d.EndDialog(platform::ui::IDCANCEL);
    });
    EXPECT_TRUE(dialog_.Notify(1025, platform::ui::BN_CLICKED));
    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(32777));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]) << "1025 opens the target settings as the menu does";

    settings_.targetLogName = (dir_.Path() / "Log").string();
    settings_.LogHeaders = 1;
    settings_.ASCIILog = 1;
    SendSnippet(6);
    DialogDriver(dialog_).Click(IDC_SAVE);
    const Bytes firstBytes = ReadAll(settings_.targetLogName + ".txt");
    const std::string first(firstBytes.begin(), firstBytes.end());
    ASSERT_NE(first.find("Tgt ID"), std::string::npos);
    EXPECT_TRUE(DialogDriver(dialog_).ChooseMenuItem(32781));
    platform::ui::Dialog::SetModalHook(previous);
    SendSnippet(6);
    DialogDriver(dialog_).Click(IDC_SAVE);
    const Bytes bothBytes = ReadAll(settings_.targetLogName + ".txt");
    const std::string both(bothBytes.begin(), bothBytes.end());
    EXPECT_EQ(both.find("Tgt ID", first.size()) != std::string::npos, true) << "a header line before the next record";
}

// The nine picture buttons each show a picture of their own in each of their
// four states, say what they do when hovered, and are drawn on the dialog
// (the screenshot goes to the build tree).
TEST_F(MainDialog, PictureButtonsShowTheirOwnPicturesAndTips)
{
    const std::pair<int, const char*> buttons[] = {
        {1057, "Open"},  {1058, "Save"},   {1059, "Delete"},   {1060, "Length"}, {1061, "Width"},
        {1062, "Area"},  {1063, "Height"}, {1029, "Zoom Out"}, {1030, "Zoom In"},
    };
    DialogDriver driver(dialog_);
    for (const auto& [id, tip] : buttons) {
        EXPECT_EQ(driver.ToolTip(id), tip) << id;
        EXPECT_TRUE(dialog_.GetButton(id).IsWindowEnabled()) << id;
    }
    std::vector<std::vector<std::uint32_t>> faces;
    for (int b = 0; b < 9; ++b)
        for (int face = 0; face < 4; ++face)
            faces.push_back(PictureButtonFace(static_cast<PictureButton>(b), static_cast<PictureFace>(face)));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        ASSERT_EQ(faces[i].size(), std::size_t{PictureButtonSize * PictureButtonSize});
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(faces[i], faces[j]) << "pictures " << i << " and " << j << " are alike";
    }
    EXPECT_STREQ(PictureButtonName(PictureButton::ZoomIn), "ZOOM_IN");

    const std::string shots = CONTACTBOOK_SCREENSHOT_DIR;
    fs::create_directories(shots);
    const std::string shot = shots + "/contactbook-picture-buttons.png";
    ASSERT_TRUE(driver.SaveScreenshot(shot));
    // The Delete button's red cross and the Save button's blue disk are on
    // the dialog as drawn.
    const platform::draw::Bitmap picture = platform::draw::Bitmap::LoadImageFile(shot);
    int cross = 0, disk = 0;
    for (int y = 0; y < picture.GetSize().cy; ++y)
        for (int x = 0; x < picture.GetSize().cx; ++x) {
            cross += picture.GetPixel(x, y) == platform::draw::RGB(200, 24, 24) ? 1 : 0;
            disk += picture.GetPixel(x, y) == platform::draw::RGB(40, 72, 160) ? 1 : 0;
        }
    EXPECT_GT(cross, 10);
    EXPECT_GT(disk, 10);
}

// With a tag index in the working folder the tags are offered by name and
// picture, and the one chosen becomes the current target's tag.
TEST(MainDialogTags, TheChosenTagReachesTheTarget)
{
    TempFolder dir("tags");
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    fs::create_directories("Target Tags");
    std::ofstream("Target Tags/tagIndex.txt") << "3 Wreck_Site wreck.png\n7 Debris none.txt\n";
    platform::draw::Bitmap picture(40, 40);
    platform::draw::DrawingContext(picture).FillSolidRect({10, 10, 30, 30}, platform::draw::RGB(0, 160, 0));
    ASSERT_TRUE(picture.SavePng("Target Tags/wreck.png"));
    fs::create_directories("targets");
    fs::create_directories("candidates");
    {
        ContactbookSettings settings;
        settings.targetPath = (dir.Path() / "targets").string();
        settings.candidatePath = (dir.Path() / "candidates").string();
        CContactbookDlg dialog(settings);
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(platform::ui::SW_SHOW);
        platform::ui::ComboBoxCtrl box = dialog.GetComboBox(IDC_TAG);
        ASSERT_EQ(box.GetCount(), 2);
        EXPECT_EQ(box.GetLBText(0), "Wreck Site");
        EXPECT_EQ(box.GetCurSel(), 0);
        EXPECT_TRUE(box.IsWindowVisible());

        nerivade::MessageQueue* inbound = dialog.Reception().Inbound();
        Put(inbound, Start(2));
        Put(inbound, MakeLine({.ping = 99}));
        Put(inbound, MakeLine({.ping = 100}));
        Put(inbound, End(2));
        dialog.Tick();
        ASSERT_NE(dialog.Reception().Current(), nullptr);
        DialogDriver(dialog).ChooseComboItem(IDC_TAG, 1);
        EXPECT_EQ(dialog.TagIndex(), 1);
        EXPECT_EQ(dialog.Reception().Current()->tag, 1);

        // The first item's picture and the second's red cross, drawn as the list shows them.
        platform::draw::Bitmap item(200, CIconCombobox::ItemHeight);
        nerivade::tags list;
        list.Load();
        for (int index : {0, 1}) {
            platform::draw::DrawingContext dc(item);
            platform::ui::ComboBoxCtrl::DrawItem draw{dc, {0, 0, 200, CIconCombobox::ItemHeight}, index,
                                                      index == 0 ? "Wreck Site" : "Debris", index};
            CIconCombobox::DrawItem(draw, list);
            if (index == 0)
                EXPECT_EQ(item.GetPixel(10, 10), platform::draw::RGB(0, 160, 0));
            else
                EXPECT_EQ(item.GetPixel(8, 8), platform::draw::RGB(255, 0, 0));
        }
    }
    fs::current_path(before);
}

// The whole program: settings read, the dialog run, shut-down in order and
// the settings written, with the serial output's hooks called when TOVALD is on.
TEST(ContactbookProgram, StartsRunsAndStopsWritingItsSettings)
{
    TempFolder dir("program");
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    {
        std::ofstream ini("target.ini");
        ini << "[Main]\nTOVALD=1\nsorbaFlagFilename=flag\nNextTarget=0x10\nASCIILog=7\n";
    }
    std::ofstream("flag") << "held";

    ContactbookSettings settings;
    CContactbookApp app(settings);
    app.SetStartLinks(false);
    std::vector<std::string> calls;
    app.SetSerialOutputHooks({[&] { calls.push_back("start"); }, [&] { calls.push_back("save"); },
                              [&] { calls.push_back("stop"); }});
    bool sawDialog = false;
    auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
        sawDialog = d.GetWindowText() == "Nerivade Contact Book";
        EXPECT_FALSE(fs::exists("flag"));  // the old hold-back flag is gone
        d.Notify(ID_EXIT, platform::ui::BN_CLICKED);
    });
    EXPECT_EQ(app.InitInstance(), 0);
    platform::ui::Dialog::SetModalHook(previous);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "save", "stop"}));
    EXPECT_EQ(settings.NextTarget, 16);

    std::ifstream in("target.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("NextTarget=16"), std::string::npos);
    EXPECT_NE(text.find("ASCIILog=1"), std::string::npos);
    EXPECT_NE(text.find("sorbaTargetName=Target"), std::string::npos);
    fs::current_path(before);
    nerivade::SettingsSetProfileFile("./Defaults.ini");
}

// The whole program with a target on screen: Escape and the close box ask
// before an unsaved target goes (Cancel keeps the program and the target,
// Yes saves it, No lets it go); with the target saved they end at once.
TEST(ContactbookProgram, EndingAsksBeforeAnUnsavedTargetGoes)
{
    enum class Way { Escape, CloseBox };
    struct Case {
        const char* name;
        bool saveFirst;
        std::vector<std::pair<Way, int>> steps;  // the last one ends the program
        std::size_t boxes;
        bool targetSaved;
    };
    using platform::process::IDCANCEL;
    using platform::process::IDNO;
    using platform::process::IDYES;
    const Case cases[] = {
        {"cancel twice, then yes", false, {{Way::Escape, IDCANCEL}, {Way::CloseBox, IDCANCEL}, {Way::CloseBox, IDYES}}, 3,
         true},
        {"no", false, {{Way::Escape, IDNO}}, 1, false},
        {"saved: escape", true, {{Way::Escape, IDCANCEL}}, 0, true},
        {"saved: close box", true, {{Way::CloseBox, IDCANCEL}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("ending");
        const fs::path before = fs::current_path();
        fs::current_path(dir.Path());
        fs::create_directories("targets");
        fs::create_directories("candidates");
        std::ofstream("target.ini") << "[Main]\ntargetPath=" << (dir.Path() / "targets").string()
                                    << "\ncandidatePath=" << (dir.Path() / "candidates").string() << "\n";
        platform::process::MessageBoxRecorder boxes;
        auto chooser = std::make_shared<ScriptedChooser>();
        const auto previousChooser = platform::ui::SetChoosers(chooser);
        ContactbookSettings settings;
        CContactbookApp app(settings);
        app.SetStartLinks(false);
        bool ended = false;
        auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
            auto& dialog = static_cast<CContactbookDlg&>(d);
            ASSERT_TRUE(ReceiveSnippet(dialog));
            if (c.saveFirst) {
                // Saved, then opened again: a saved target on screen.
                DialogDriver(dialog).Click(IDC_SAVE);
                chooser->file = (dir.Path() / "targets" / "Target-1-1.tgt").string();
                DialogDriver(dialog).Click(IDC_OPEN_PICTURE);
                ASSERT_NE(dialog.Reception().Current(), nullptr);
            }
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                boxes.Answer(c.steps[i].second);
                if (c.steps[i].first == Way::Escape)
                    DialogDriver(dialog).PressKey(IDC_SAVE, platform::ui::VK_ESCAPE);
                else
                    DialogDriver(dialog).Close();
                const bool last = i + 1 == c.steps.size();
                EXPECT_EQ(!dialog.IsWindowVisible(), last) << "step " << i;
                if (!last) {
                    EXPECT_NE(dialog.Reception().Current(), nullptr) << "step " << i;
                }
            }
            ended = !dialog.IsWindowVisible();
        });
        EXPECT_EQ(app.InitInstance(), 0);
        platform::ui::Dialog::SetModalHook(previous);
        platform::ui::SetChoosers(previousChooser);
        EXPECT_TRUE(ended);
        const std::vector<platform::process::MessageBoxRequest> asked = boxes.Boxes();
        ASSERT_EQ(asked.size(), c.boxes);
        for (const auto& box : asked) {
            EXPECT_EQ(box.caption, "Nerivade Contact Book");
            EXPECT_EQ(box.flags & 0xF, static_cast<unsigned>(platform::process::MB_YESNOCANCEL));
        }
        EXPECT_EQ(fs::exists(dir.Path() / "targets" / "Target-1-1.tgt"), c.targetSaved);
        fs::current_path(before);
        nerivade::SettingsSetProfileFile("./Defaults.ini");
    }
}

// On a fresh drive, with the folders the set-up wizard writes: the first
// snippet and Save make the candidate and target folders and write the
// candidate, the target and both logs beside the targets; whatever cannot be
// written is told in a box.
TEST(ContactbookProgram, WritesIntoTheFoldersSetUpGaveAndTellsWhatFailed)
{
    struct Case {
        const char* name;
        const char* extra;  // more of [Main]
        std::vector<std::pair<std::string, std::string>> boxes;  // text fragment, caption
        bool saved;
        bool logs;
    };
    const Case cases[] = {
        {"fresh", "", {}, true, true},
        {"candidates blocked", "candidatePath=C:\\blocked\\Candidates\n",
         {{"Candidate1.cdt", "Can't create file"}}, true, true},
        {"log blocked", "targetLogName=C:\\blocked\\TargetLog.txt\n",
         {{"ASCII Log Error", "Can't create file"}, {"Excel Log Error", "Can't create file"}}, true, false},
        {"targets blocked", "targetPath=C:\\blocked\\Targets\n", {{"could not be written", "Target not saved"}},
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("fresh");
        const fs::path before = fs::current_path();
        fs::current_path(dir.Path());
        const std::string oldRoot = platform::profile::DriveRoot();
        platform::profile::SetDriveRoot((dir.Path() / "drives").string());
        fs::create_directories(dir.Path() / "drives" / "C");
        std::ofstream(dir.Path() / "drives" / "C" / "blocked") << "a file where a folder would go";
        // What the case changes, and the folders as the set-up wizard writes them.
        std::ofstream("target.ini") << "[Main]\n"
                                    << c.extra << "targetPath=C:\\Targets\ncandidatePath=C:\\Targets\\Candidates\n";
        platform::process::MessageBoxRecorder boxes;
        ContactbookSettings settings;
        CContactbookApp app(settings);
        app.SetStartLinks(false);
        auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
            auto& dialog = static_cast<CContactbookDlg&>(d);
            ASSERT_TRUE(ReceiveSnippet(dialog));
            if (c.name == std::string("fresh")) {
                EXPECT_TRUE(fs::exists(dir.Path() / "drives/C/Targets/Candidates/Candidate1.cdt"));
            }
            DialogDriver(dialog).Click(IDC_SAVE);
            dialog.Exit();
        });
        EXPECT_EQ(app.InitInstance(), 0);
        platform::ui::Dialog::SetModalHook(previous);
        const fs::path targets = dir.Path() / "drives/C/Targets";
        EXPECT_EQ(fs::exists(targets / "Target-1-1.tgt"), c.saved);
        EXPECT_EQ(fs::exists(targets / "TargetLog.txt"), c.logs);
        EXPECT_EQ(fs::exists(targets / "TargetLog.csv"), c.logs);
        EXPECT_FALSE(fs::exists(targets / "TargetLog.txt.txt"));
        const auto asked = boxes.Boxes();
        ASSERT_EQ(asked.size(), c.boxes.size());
        for (std::size_t i = 0; i < asked.size(); ++i) {
            EXPECT_NE(asked[i].text.find(c.boxes[i].first), std::string::npos) << asked[i].text;
            EXPECT_EQ(asked[i].caption, c.boxes[i].second);
        }
        platform::profile::SetDriveRoot(oldRoot);
        fs::current_path(before);
        nerivade::SettingsSetProfileFile("./Defaults.ini");
    }
}

} // namespace
} // namespace contactbook
