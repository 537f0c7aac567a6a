#pragma once
// The one window of the target logger, "Nerivade Contact Book" (the title
// Nerivade looks for before it sends a snippet): target reception on a
// 100 ms timer, Save, Delete, Open, Close, zoom, remarks and tag, and the
// Measurements window placed beside it. Menu commands arrive by their ids
// like the buttons' clicks.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/MainPosition.h"
#include "contactbook/MeasurementController.h"
#include "contactbook/TargetImage.h"
#include "contactbook/TargetOutputs.h"
#include "contactbook/TargetReception.h"
#include "contactbook/windows/CBitmapButton.h"
#include "contactbook/windows/CIconCombobox.h"
#include "core/Tags.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace contactbook {

class mensurationDisplay;
class navOffsetsDisplay;
class targetInfoDisplay;

// Control and command ids of the main dialog.
enum : int {
    IDC_SAVE = 1000, IDC_DELETE = 1001,
    IDC_ZOOM_OUT = 1029, IDC_ZOOM_IN = 1030,
    IDC_OPEN_PICTURE = 1057, IDC_SAVE_PICTURE = 1058, IDC_DELETE_PICTURE = 1059,
    IDC_LENGTH = 1060, IDC_WIDTH = 1061, IDC_AREA = 1062, IDC_HEIGHT = 1063,
    IDC_BOTTOM_CONFIRMATION = 1065, IDC_REMARKS = 1076, IDC_TAG = 1104, IDC_TAG_LABEL = 1105,
    ID_FILE_OPEN = 57601, ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 32775, ID_FILE_DELETE = 32776,
    IDC_REMARKS_LABEL = 1107, IDC_TAG_MISSING = 1108,
    ID_EXIT = 32774, ID_CONFIGURE_TARGET_SETTINGS = 32777, ID_VIEW_NAVIGATION_OFFSETS = 32778,
    ID_VIEW_TARGET_INFORMATION = 32779, ID_VIEW_MEASUREMENTS = 32780, ID_CONFIGURE_ASCII_LOGGING = 32781,
    ID_CONFIGURE_NAVIGATION_OVERRIDES = 32782,
    ID_TARGET_SETTINGS_ALIAS = 1025,  // the same as Configure > Target Settings
    IDR_MAIN_MENU = 136, IDM_ABOUTBOX = 16,
};

class CContactbookDlg : public platform::ui::Dialog, private DisplayHost {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr unsigned ReceptionTimer = 3;
    static constexpr unsigned ReceptionPeriodMs = 100;
    static constexpr int MinimumClientWidth = 380;
    static constexpr int MinimumClientHeight = 150;
    static constexpr int OpenNameLimit = 1024;
    // The row of remarks, tag, Save and Delete below the strip.
    static constexpr int ControlRowHeight = 60;

    explicit CContactbookDlg(ContactbookSettings& settings, platform::ui::Window* parent = nullptr);
    ~CContactbookDlg() override;

    TargetReception& Reception() { return reception_; }
    // File > Exit (also taken for SIGTERM and SIGINT).
    void Exit() { OnExit(); }
    const std::string& RemarksText() const { return remarks_; }
    int TagIndex() const { return tagIndex_; }
    mensurationDisplay* Measurements() const { return measurements_.get(); }
    targetInfoDisplay* TargetInformation() const { return targetInfo_.get(); }
    navOffsetsDisplay* NavigationOffsets() const { return navOffsets_.get(); }
    TargetDisplay& Display() { return display_; }
    TargetOutputs& Outputs() { return outputs_; }
    MeasurementController& Measurement() { return measure_; }
    // The window placement applied when the dialog opens, and the one it has.
    void SetPlacement(const MainPosition& placement) { placement_ = placement; }
    const MainPosition& Placement();
    // One reception tick, as the timer runs it.
    void Tick();
    // The pictures of the nine picture buttons, registered once per program.
    static void RegisterPictures();

protected:
    bool OnInitDialog() override;
    std::string OnToolTipText(int controlId) override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnTimer(unsigned id) override;
    void OnSize(int type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnPaint(platform::draw::DrawingContext& dc) override;
    void OnMouseMove(unsigned keys, platform::draw::Point p) override;
    void OnLButtonDown(unsigned keys, platform::draw::Point p) override;
    void OnLButtonUp(unsigned keys, platform::draw::Point p) override;
    void OnRButtonDown(unsigned keys, platform::draw::Point p) override;
    void OnRButtonUp(unsigned keys, platform::draw::Point p) override;
    void OnBackgroundDoubleClick(bool rightButton, int x, int y) override;
    // Escape and the close box end the program as Exit does, after asking
    // whether to save a target on screen that was not saved.
    void OnCancel() override;

private:
    // What the pictures ask of the window.
    void Repaint() override;
    void BringToForeground() override;
    void Report(const std::string& text, const std::string& caption) override;
    void PlaceControls();
    platform::ui::Rect ModeButtonRect();
    void SyncControls();

    void OnSave();
    void OnDelete();
    void OnOpen();
    // File > Close: the target on screen goes (its files stay).
    void OnFileClose();
    void OnZoomIn();
    void OnZoomOut();
    void OnRemarks();
    void OnTag();
    void OnExit();
    void OnViewMeasurements();
    void OnViewTargetInformation();
    void OnViewNavigationOffsets();
    void OnConfigureTargetSettings();
    void OnConfigureAsciiLogging();
    void OnConfigureNavigationOverrides();
    void OnMode(int mode);
    void OnAbout();
    void AfterCommand();
    void RefreshViews();
    // Ticks each View item while its window shows.
    void ShowViewChecks();

    ContactbookSettings& settings_;
    TargetDisplay display_;
    TargetOutputs outputs_;
    TargetReception reception_;
    MeasurementController measure_;
    nerivade::tags tags_;
    CIconCombobox tagBox_;
    std::array<CBitmapButton, 9> pictures_;
    std::string remarks_;
    int tagIndex_ = 0;
    std::unique_ptr<mensurationDisplay> measurements_;
    bool measurementsOpen_ = false;
    std::unique_ptr<targetInfoDisplay> targetInfo_;
    bool targetInfoOpen_ = false;
    std::unique_ptr<navOffsetsDisplay> navOffsets_;
    bool navOffsetsOpen_ = false;
    MainPosition placement_;
    bool viewsOpened_ = false;
    // The three views beside the dialog, each placed: the view it stands
    // directly under (-1 none) and the client rectangle it was put at; none
    // once the operator moved it.
    enum { MeasurementsView, TargetInformationView, NavigationOffsetsView, ViewCount };
    struct PlacedView {
        int under = -1;
        platform::ui::Rect put;
    };
    std::array<std::optional<PlacedView>, ViewCount> placed_;
    bool viewChecksMade_ = false; // the View items are toggles of the menu
    int lastWidth_ = -1;
    platform::ui::Dialog* View(int which) const;
    bool StillPlaced(int which) const;
    void PlaceView(int which);
    void PutView(int which);
    void KeepViewsBeside();
    void FollowWidth(int width);
    void RecordPlacement();
};

} // namespace contactbook
