/*
 * Owns the main frame's modeless dialogs, one slot per class and four for image capture, and
 * creates, refreshes, reloads and destroys them. The constructor builds the slots from a fixed
 * table; Register supplies the factories, without which Open creates nothing. Open fills a slot,
 * sets its flag and hands the dialog a callback that clears the flag again; a later Service or
 * Reload destroys a dialog whose flag is off. The list held_ points at the occupied slots, so
 * objects must enter and leave a slot through Hold and Release.
 */
#include "mainframe/MainFrameDialogs.h"

#include <algorithm>

namespace nerivade {

namespace {

constexpr const char* kImageCapture = "configImageCapture";
constexpr int kImageCaptureSlots = 4;

// These three share the flag configRecord, so clearing it for one marks the others closed too.
bool RecordPage(const std::string& c) { return c == "configRecord" || c == "configRecordGeo" || c == "configRecordSBPP"; }

// These pages get no flag: such a slot counts as open while it holds an object, and neither
// Service nor Reload destroys it.
bool DiagnosticPage(const std::string& c)
{
    return c == "diagnosticInfoDYL" || c == "diagnosticInfoJorv" || c == "diagnosticInfoLask";
}

}  // namespace

// A name must be here to get a slot: Register drops names it does not find, and Find returns null
// for them.
const std::vector<std::pair<std::string, int>>& MainFrameDialogs::Classes()
{
    static const std::vector<std::pair<std::string, int>> classes = {
        {"multiPulseCalibration", 141}, {"PulseCalibrationJorv", 311}, {"controlDialogs", 144},
        {"advancedSSControls", 176}, {"advancedHeskControls", 391}, {"advancedLSSControls", 293},
        {"advancedRulmControls", 187}, {"advancedSibbControls", 415}, {"advancedSLMPDFControls", 423},
        {"ExternalDeviceControlDialog", 315}, {"ExternalDeviceControl1Dialog", 363}, {"configTowVehicle", 329},
        {"NoGainSSXTFControl", 199}, {"SSXTFControl", 196}, {"SBXTFControl", 195}, {"DualSSXTFControl", 197},
        {"SEGYOutputControls", 430}, {"configRecord", 150}, {"configRecordGeo", 326}, {"configRecordSBPP", 431},
        {"configNetwork", 178}, {"configNetworkNone", 181}, {"configTimeSet", 414}, {"configDisplay", 153},
        {"configDisplaySS", 164}, {"configDisplayDYLD", 193}, {"configDisplayLSS", 295}, {"configDisplayRulm", 404},
        {"configDisplayGeo", 324}, {"configDisplayIMP", 339}, {"configDisplaySibb", 412}, {"configDisplaySB", 165},
        {"couplingConfiguration", 177}, {"loneCouplingConfiguration", 294}, {"couplingConfigurationJorv", 313},
        {"configNav", 154}, {"configNavOut", 362}, {"CNavOffsetsConfig", 200}, {"ASLSensorOffsets", 393},
        {"configTarget2", 314}, {"configPrintMP", 166}, {kImageCapture, 426}, {"diagnosticInfoDYL", 288},
        {"diagnosticInfoJorv", 312}, {"diagnosticInfoLask", 328}, {"diagTabProp", 371}, {"fishOutOfWater", 398},
        {"topsideStatusInfo", 376}, {"topsideStatusInfo2", 377}, {"topsideStatusInfoRulm", 405},
        {"topsideStatusInfo4", 378}, {"CableCounter1", 330}, {"FloatingAltitudeDisplay", 331},
        {"FloatingDepthDisplay", 368}, {"FloatingIceDisplay", 394}, {"FloatingWaterDepthDisplay", 399},
        {"FloatingPitchRollDisplay", 369}, {"FloatingTemperatureDisplay", 367}, {"ConfigAlerts", 163},
        {"ConfigSerial", 332}, {"ConfigSerialB", 346}, {"ConfigSerialC", 347},
        {"SonarSerialConfigurationDialog", 417}, {"SonarConfigSelection", 420}, {"LaybackConfiguration", 333},
        {"NavigationSourceConfiguration", 354}, {"BathymetricProcessingParameterConfigurationDialog", 390},
        {"BathymetricProcessingAdvancedParameterConfigurationDialog", 396},
        {"BathymetricInterferometryDisplay", 400}, {"BathymetricBinningDisplay", 409}, {"SeafloorDisplay", 410},
        {"BathymetricUncertaintyDisplay", 416}, {"BathymetricDataFilteringDialog", 402},
        {"SituationDisplaysAndOptions", 403},
    };
    return classes;
}

bool MainFrameDialogs::Known(const std::string& className)
{
    const auto& c = Classes();
    return std::any_of(c.begin(), c.end(), [&](const auto& entry) { return entry.first == className; });
}

// Only the image capture class uses the index: its slot 2 is configImageCapture#2, while configNav
// with any index is just configNav.
std::string MainFrameDialogs::Key(const std::string& className, int index)
{
    return className == kImageCapture ? className + "#" + std::to_string(index) : className;
}

// Slots are made here; the methods below look them up without inserting, so the slot pointers in
// held_ stay valid.
MainFrameDialogs::MainFrameDialogs(platform::ui::Window& parent) : parent_(parent)
{
    for (const auto& [name, resource] : Classes()) {
        const int count = name == kImageCapture ? kImageCaptureSlots : 1;
        for (int i = 0; i < count; ++i) {
            Slot& slot = slots_[Key(name, i)];
            slot.className = name;
            slot.index = i;
            slot.flag = DiagnosticPage(name) ? std::string() : RecordPage(name) ? std::string("configRecord") : Key(name, i);
            if (!slot.flag.empty())
                flags_[slot.flag] = false;
        }
    }
}

MainFrameDialogs::~MainFrameDialogs() { DestroyAll(); }

void MainFrameDialogs::Register(const std::string& className, Factory factory)
{
    if (Known(className))
        factories_[className] = std::move(factory);
}

bool MainFrameDialogs::IsRegistered(const std::string& className) const { return factories_.count(className) != 0; }

MainFrameDialogs::Slot* MainFrameDialogs::Find(const std::string& className, int index)
{
    if (className == kImageCapture && (index < 0 || index >= kImageCaptureSlots))
        return nullptr;
    auto it = slots_.find(Key(className, index));
    return it == slots_.end() ? nullptr : &it->second;
}

const MainFrameDialogs::Slot* MainFrameDialogs::Find(const std::string& className, int index) const
{
    return const_cast<MainFrameDialogs*>(this)->Find(className, index);
}

FrameDialog* MainFrameDialogs::Get(const std::string& className, int index) const
{
    const Slot* slot = Find(className, index);
    return slot ? slot->object.get() : nullptr;
}

bool MainFrameDialogs::OpenFlag(const std::string& className, int index) const
{
    const Slot* slot = Find(className, index);
    return slot && !slot->flag.empty() && flags_.at(slot->flag);
}

// Closed means that the object is still in its slot but its flag has been cleared, as after Done;
// it waits for Service or Reload to destroy it.
MainFrameDialogs::State MainFrameDialogs::GetState(const std::string& className, int index) const
{
    const Slot* slot = Find(className, index);
    if (!slot || !slot->object)
        return State::Empty;
    return slot->flag.empty() || flags_.at(slot->flag) ? State::Open : State::Closed;
}

// Finish and the closing step run while the dialog is still in its slot with its window, so they
// can still reach it. Pass finish as false when Done has already run Finish, or it runs a second
// time.
void MainFrameDialogs::Destroy(Slot& slot, const std::string& className, bool finish)
{
    if (!slot.object)
        return;
    if (finish)
        slot.object->Finish();
    if (auto step = closingSteps_.find(className); step != closingSteps_.end() && step->second)
        step->second();
    // The object goes out of the slot first, so that nothing reached from its
    // destruction finds it there.
    std::unique_ptr<FrameDialog> object = Release(slot);
    if (!slot.flag.empty())
        flags_[slot.flag] = false;
    // The window goes while its C++ object is alive, since tearing it down is a call on that
    // object.
    object->Window().DestroyWindow();
    object.reset();
}

// Enters the slot in held_ only when it was empty, so that no slot is listed twice.
void MainFrameDialogs::Hold(Slot& slot, std::unique_ptr<FrameDialog> object)
{
    if (!slot.object)
        held_.push_back(&slot);
    slot.object = std::move(object);
}

std::unique_ptr<FrameDialog> MainFrameDialogs::Release(Slot& slot)
{
    held_.erase(std::remove(held_.begin(), held_.end(), &slot), held_.end());
    return std::move(slot.object);
}

// Returns the dialog already in the slot, leaving its title and visibility alone, or null when the
// class is unknown, has no factory or the factory makes nothing.
FrameDialog* MainFrameDialogs::Open(const std::string& className, int index, const std::string& title)
{
    Slot* slot = Find(className, index);
    auto factory = factories_.find(className);
    if (!slot || slot->object || factory == factories_.end())
        return slot ? slot->object.get() : nullptr;
    std::unique_ptr<FrameDialog> object = factory->second(index);
    if (!object)
        return nullptr;
    if (!slot->flag.empty())
        flags_[slot->flag] = true;
    Hold(*slot, std::move(object));
    FrameDialog* dialog = slot->object.get();
    // The callback keeps this object's address and a copy of the flag name, so the dialog must not
    // outlive this object; DestroyAll in the destructor sees to that. For a diagnostic page the
    // callback does nothing.
    const std::string flag = slot->flag;
    dialog->SetMainFrame([this, flag] {
        if (!flag.empty())
            flags_[flag] = false;
    });
    // A window that cannot be made leaves the object in its slot, open; the
    // next command on the slot destroys it.
    if (dialog->Window().Create(&parent_)) {
        if (!title.empty())
            dialog->Window().SetWindowText(title);
        dialog->Window().ShowWindow(platform::ui::SW_SHOW);
    }
    return dialog;
}

void MainFrameDialogs::Close(const std::string& className, int index, bool finish)
{
    if (Slot* slot = Find(className, index))
        Destroy(*slot, className, finish);
}

// The slot's object decides, not its visibility: a dialog hidden by Cancel, or one whose window
// could not be made, is finished and destroyed here, and a further command opens a new one.
FrameDialog* MainFrameDialogs::Toggle(const std::string& className, int index, const std::string& title)
{
    Slot* slot = Find(className, index);
    if (!slot)
        return nullptr;
    if (slot->object) {
        Destroy(*slot, className, true);
        return nullptr;
    }
    return Open(className, index, title);
}

// Tells whether the slot held a dialog on entry, even if this call destroyed it. The index must
// match exactly, so classes other than image capture are served with index 0.
bool MainFrameDialogs::Service(std::string_view className, int index, bool refresh)
{
    // Only a slot that holds a dialog has anything to do.
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const Slot* s) {
        return s->index == index && s->className == className;
    });
    if (held == held_.end())
        return false;
    Slot* slot = *held;
    // Done leaves the object alive, as destroying it there would free the object whose handler is
    // still running; it goes here instead. Done has also run Finish, hence the false.
    if (!slot->flag.empty() && !flags_[slot->flag]) {
        Destroy(*slot, slot->className, false);
        return true;
    }
    platform::ui::Dialog& window = slot->object->Window();
    if (refresh && window.HasWindow() && window.IsWindowVisible())
        slot->object->RefreshIfChanged();
    return true;
}

// The order sets the priority: only the first slot with a dialog is served, and the later ones
// wait even if that dialog was just destroyed.
void MainFrameDialogs::ServiceFirstOf(std::initializer_list<const char*> classNames)
{
    for (const char* name : classNames)
        if (Service(name))
            return;
}

// Destroy runs the step after Finish, but DestroyAll does not run it. An empty function switches
// it off.
void MainFrameDialogs::SetClosingStep(const std::string& className, std::function<void()> step)
{
    closingSteps_[className] = std::move(step);
}

// A null reload only clears away a dialog whose flag is off. Visibility is not checked, so a
// dialog hidden by Cancel is reloaded too and is current when shown again.
bool MainFrameDialogs::Reload(const std::string& className, int index, void (FrameDialog::*reload)())
{
    Slot* slot = Find(className, index);
    if (!slot || !slot->object)
        return false;
    if (!slot->flag.empty() && !flags_[slot->flag])
        Destroy(*slot, className, false);
    else if (reload)
        (slot->object.get()->*reload)();
    return true;
}

void MainFrameDialogs::ReloadFirstOf(std::initializer_list<const char*> classNames, void (FrameDialog::*reload)())
{
    for (const char* name : classNames)
        if (Reload(name, 0, reload))
            return;
}

// Pairs each class with the reload method it is to get. Classes in one chain are alternatives:
// with configRecord held, the SBPP and Geo pages are not looked at. The diagnostic pages take no
// part.
void MainFrameDialogs::ReloadOpenDialogs()
{
    using F = FrameDialog;
    const auto settings = &F::LoadFromSettings;
    const auto mark = &F::MarkForUpdate;
    const auto values = &F::LoadValues;
    const auto text = &F::UpdateText;
    ReloadFirstOf({"configRecord", "configRecordSBPP", "configRecordGeo"}, settings);
    ReloadFirstOf({"configDisplay", "configDisplaySB", "configDisplayDYLD", "configDisplaySS", "configDisplaySibb",
                   "configDisplayLSS", "configDisplayRulm", "configDisplayGeo", "configDisplayIMP"},
                  settings);
    Reload("configNav", 0, mark);
    Reload("configNavOut", 0, mark);
    Reload("ASLSensorOffsets", 0, settings);
    Reload("configTarget2", 0, settings);
    ReloadFirstOf({"couplingConfiguration", "loneCouplingConfiguration", "couplingConfigurationJorv"}, settings);
    Reload("configTimeSet", 0, settings);
    ReloadFirstOf({"configNetwork", "configNetworkNone"}, settings);
    Reload("CNavOffsetsConfig", 0, settings);
    // With null, an open dialog is left as it is and one whose flag is off is destroyed.
    Reload("diagTabProp", 0, nullptr);
    Reload("fishOutOfWater", 0, nullptr);
    ReloadFirstOf({"topsideStatusInfo", "topsideStatusInfo2", "topsideStatusInfo4", "topsideStatusInfoRulm"}, nullptr);
    ReloadFirstOf({"controlDialogs", "advancedSSControls", "advancedHeskControls", "advancedLSSControls",
                   "advancedRulmControls", "advancedSibbControls", "advancedSLMPDFControls"},
                  settings);
    Reload("configTowVehicle", 0, settings);
    Reload("ExternalDeviceControlDialog", 0, settings);
    Reload("ExternalDeviceControl1Dialog", 0, nullptr);
    for (const char* name : {"FloatingAltitudeDisplay", "FloatingWaterDepthDisplay", "FloatingIceDisplay",
                             "FloatingDepthDisplay", "FloatingPitchRollDisplay", "FloatingTemperatureDisplay"})
        Reload(name, 0, text);
    Reload("ConfigAlerts", 0, settings);
    Reload("BathymetricProcessingParameterConfigurationDialog", 0, values);
    Reload("SituationDisplaysAndOptions", 0, values);
    Reload("BathymetricDataFilteringDialog", 0, values);
    for (const char* name : {"BathymetricInterferometryDisplay", "BathymetricBinningDisplay", "SeafloorDisplay",
                             "BathymetricUncertaintyDisplay"})
        Reload(name, 0, &F::UpdateDisplay);
    Reload("BathymetricProcessingAdvancedParameterConfigurationDialog", 0, values);
    Reload("CableCounter1", 0, text);
    ReloadFirstOf({"ConfigSerial", "ConfigSerialC", "ConfigSerialB"}, mark);
    Reload("SonarSerialConfigurationDialog", 0, nullptr);
    Reload("SonarConfigSelection", 0, nullptr);
    Reload("LaybackConfiguration", 0, settings);
    Reload("NavigationSourceConfiguration", 0, mark);
    ReloadFirstOf({"SSXTFControl", "DualSSXTFControl", "NoGainSSXTFControl", "SBXTFControl"}, settings);
    Reload("SEGYOutputControls", 0, settings);
    ReloadFirstOf({"multiPulseCalibration", "PulseCalibrationJorv"}, settings);
    Reload("configPrintMP", 0, settings);
    for (int i = 0; i < kImageCaptureSlots; ++i)
        Reload(kImageCapture, i, settings);
}

// Runs neither Finish nor the closing steps; a caller that needs them must use Close first.
void MainFrameDialogs::DestroyAll()
{
    // Every dialog, whatever its flag or chain.
    for (auto& [key, slot] : slots_) {
        if (!slot.object)
            continue;
        // Release changes held_, which is why the loop walks slots_. The object itself is freed at
        // the end of the pass, after its window.
        std::unique_ptr<FrameDialog> object = Release(slot);
        if (!slot.flag.empty())
            flags_[slot.flag] = false;
        object->Window().DestroyWindow();
    }
}

}  // namespace nerivade
