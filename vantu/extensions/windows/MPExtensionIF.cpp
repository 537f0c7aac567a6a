/*
 * Lets the operator watch and adjust the sonar's multi-ping calibration through one settings page.
 * Requests and changes leave through the extension's Send, addressed to the chosen subsystem;
 * replies are read from the message handler, which the page registers with the command hub when
 * its window is first made. Refresh puts a received block into the tree or repeats the queries,
 * then stores pending input and loads the other controls. An accepted tree edit goes into the tree
 * first, and the whole block is read back from there and sent.
 */
#include "vantu/extensions/windows/MPExtensionIF.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"
#include "core/acquisition/NetworkLinks.h"

#include <array>
#include <cstring>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using nerivade::SettingsSection;

MPExtensionIF::MPExtensionIF(ExtensionServices services) : services_(services) {}

MPExtensionIF::~MPExtensionIF()
{
    // The page is gone before the handler it registered.
    page_.reset();
}

MPExtensionIF& MPExtensionIF::Instance()
{
    static MPExtensionIF extension;
    return extension;
}

NetworkLinks& MPExtensionIF::Links() { return services_.Links(); }

std::int64_t MPExtensionIF::TickMs() const { return services_.TickMs(); }

void MPExtensionIF::LoadSettings()
{
    SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    Subsystem = nerivade::SettingsReadInt(s, "Subsystem", DefaultSubsystem);
    ++changeCount;
}

void MPExtensionIF::SaveSettings()
{
    SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    nerivade::SettingsWriteInt(s, "Subsystem", Subsystem);
}

void MPExtensionIF::OnStartupPhase(int phase)
{
    services_.AddPageAtStartup(phase, page_, [this] { return std::make_unique<SetupMP>(*this); });
}

int MPExtensionIF::Send(int messageType, int commandType, const void* body, int size)
{
    return Links().SendCommand(body, size, messageType, 0, commandType, Subsystem, NetworkLinks::OwnCommandSource);
}

// Sends a set command whose body is the value as four little-endian bytes, whatever the host's
// byte order: -2 goes out as FE FF FF FF.
int MPExtensionIF::SendValue(int messageType, std::int32_t value)
{
    std::array<std::uint8_t, 4> body{};
    nerivade::LeWriteI32(body, 0, value);
    return Send(messageType, 0, body.data(), int(body.size()));
}

// A single channel is coded as -1 minus its number, so Chan0 is -1 and Chan10 is -11, which leaves
// 0 to 3 for the other modes. The null label ends the list.
const PageChoice SetupMP::kAlgorithms[] = {
    {0, "MP Disabled"}, {1, "Fore"},    {2, "Aft"},     {3, "Blended"},  {-1, "Chan0"}, {-2, "Chan1"},
    {-3, "Chan2"},      {-4, "Chan3"},  {-5, "Chan4"},  {-6, "Chan5"},   {-7, "Chan6"}, {-8, "Chan7"},
    {-9, "Chan8"},      {-10, "Chan9"}, {-11, "Chan10"}, {0, nullptr}};
const PageChoice SetupMP::kSubsystems[] = {
    {0, "SB"}, {20, "SS20 (SSL)"}, {21, "SS21 (SSH)"}, {22, "SS22 (Other)"}, {0, nullptr}};

const DialogTemplate SetupMP::Template{176, "MultiPing", 360, 220, kPage, {
    Label("Cal File:", 5, 8, 30, 8),
    PushButton(SetupMP::IdSaveAndReset, "Save And Reset", 36, 5, 62, 14),
    PushButton(SetupMP::IdFactoryDefaults, "Factory Defaults", 100, 5, 62, 14),
    Label("Clear Cal:", 168, 8, 34, 8),
    PushButton(SetupMP::IdClearDac, "DAC", 203, 5, 26, 14),
    Label("Estimate:", 235, 8, 32, 8),
    PushButton(SetupMP::IdEstimateDac, "DAC", 268, 5, 26, 14),
    AutoCheckBox(SetupMP::IdSeventyFive, "75 % Only", 298, 7, 50, 10),
    AutoCheckBox(SetupMP::IdGainBalance, "Gain Balance", 5, 23, 60, 10),
    Tree(SetupMP::IdTree, 5, 36, 350, 156, Style::EditLabels),
    Label("Algorithm:", 5, 201, 36, 8),
    DropList(SetupMP::IdAlgorithm, 42, 198, 70, 120),
    Label("DYL Subsystem:", 118, 201, 52, 8),
    DropList(SetupMP::IdSubsystem, 171, 198, 70, 80),
    Label("Focus Table:", 247, 201, 42, 8),
    Edit(SetupMP::IdFocusTable, 290, 198, 65, 12),
    AutoCheckBox(SetupMP::IdRawSnr, "Raw SNR", 70, 23, 50, 10, Style::Hidden),
}};

SetupMP::SetupMP(MPExtensionIF& extension) : PropertyPage(Template), extension_(extension)
{
    On(CBN_SELCHANGE, IdAlgorithm, [this] { DoIO(0); });
    On(CBN_SELCHANGE, IdSubsystem, [this] { DoIO(0); });
    On(BN_CLICKED, IdSaveAndReset, [this] {
        Command(MPMessageHandler::SaveMessage, 0);
        Command(MPMessageHandler::ResetMessage, 1);
    });
    On(BN_CLICKED, IdFactoryDefaults, [this] { Command(MPMessageHandler::ResetMessage, 0); });
    On(BN_CLICKED, IdClearDac, [this] { Command(MPMessageHandler::DacMessage, 0); });
    On(BN_CLICKED, IdEstimateDac,
       [this] { Command(MPMessageHandler::DacMessage, IsDlgButtonChecked(IdSeventyFive) == BST_CHECKED ? 250 : 1000); });
    On(TVN_ENDLABELEDIT, IdTree, [this](Notification& n) { OnEndLabelEdit(n); });
    RouteStandardControls();
}

// The hub was given the address of the extension's handler, so the registration has to end while
// both still exist. A page whose window was never made has registered nothing.
SetupMP::~SetupMP()
{
    if (observing_)
        extension_.Links().CommandHub().RemoveObserver(&extension_.Handler());
}

bool SetupMP::OnInitDialog()
{
    const bool result = PropertyPage::OnInitDialog();
    if (!observing_) {
        extension_.Links().CommandHub().AddObserver(&extension_.Handler());
        observing_ = true;
    }
    extension_.Handler().ClearReceived();
    return result;
}

// Save goes out without a body, so its value is ignored. With the query time cleared, the elapsed
// time is the whole tick count, so once that is past 2000 the next refresh without a waiting block
// asks at once.
void SetupMP::Command(int messageType, std::int32_t value)
{
    if (messageType == MPMessageHandler::SaveMessage)
        extension_.Send(messageType, 0);
    else
        extension_.SendValue(messageType, value);
    extension_.Handler().lastQueryMs = 0;
}

void SetupMP::Refresh(int /*reserved*/, CfgSheet* /*sheet*/)
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    MPMessageHandler& handler = extension_.Handler();
    if (std::optional<MultiPingCalibrationBlock> block = handler.TakeBlock()) {
        const int pulses = block->Pulses();
        // A block without pulses is dropped. The tree is rebuilt only for a new pulse count, since
        // that discards its items and the selection; otherwise just the texts change.
        if (pulses > 0) {
            if (pulses != treePulses_)
                BuildTree(pulses);
            DisplayCalibration(1, *block);
        }
    } else {
        const std::int64_t now = extension_.TickMs();
        // A clock that went backwards also triggers a query, or the page would stay silent until
        // it caught up. With the last query at 10000, 12000 still waits and 12001 asks.
        if (now < handler.lastQueryMs || now - handler.lastQueryMs > MPExtensionIF::QueryIntervalMs) {
            for (int type : {MPMessageHandler::CalibrationMessage, MPMessageHandler::AlgorithmMessage,
                             MPMessageHandler::GainBalanceMessage, MPMessageHandler::FocusTableMessage})
                extension_.Send(type, 1);
            handler.lastQueryMs = now;
        }
    }
    // Pending input is stored before the controls are loaded, so that the load can't replace it
    // unread.
    if (storePending) {
        storePending = 0;
        DoIO(0);
    }
    DoIO(1);
}

// The shown values are the reference in both directions. Loading writes a control only when its
// source differs from what was last shown, so repeated refreshes leave half-typed text alone.
// Storing compares the controls with them (the subsystem with the extension's own value) and
// returns how many items changed.
int SetupMP::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    MPMessageHandler& handler = extension_.Handler();
    ExchangeContext cx{0, this};
    if (toControls == 1) {
        std::string focus = handler.FocusTable();
        if (focus != shownFocusTable_) {
            PageExchangeString(cx, 1, IdFocusTable, focus, 101);
            shownFocusTable_ = focus;
        }
        std::int32_t gain = handler.GainBalance();
        if (gain != shownGainBalance_) {
            PageExchangeCheckBit(cx, 1, IdGainBalance, &gain, 0);
            shownGainBalance_ = gain;
        }
        std::int32_t algorithm = handler.Algorithm();
        if (algorithm != shownAlgorithm_) {
            PageExchangeValueBasic(cx, 1, IdAlgorithm, kAlgorithms, &algorithm);
            shownAlgorithm_ = algorithm;
        }
        std::int32_t subsystem = extension_.Subsystem;
        if (subsystem != shownSubsystem_) {
            PageExchangeValue(cx, 1, IdSubsystem, kSubsystems, &subsystem);
            shownSubsystem_ = subsystem;
        }
        return 0;
    }
    if (toControls != 0)
        return 0;
    int changes = 0;
    std::string focus = shownFocusTable_;
    if (PageExchangeString(cx, 0, IdFocusTable, focus, 101) && focus != shownFocusTable_) {
        // The body has a fixed size and starts zeroed: a short name is padded with zeros, and one
        // longer than FocusTableNameChars is cut.
        std::array<std::uint8_t, MPMessageHandler::FocusTableBytes> body{};
        std::memcpy(body.data(), focus.data(), std::min(focus.size(), MPMessageHandler::FocusTableNameChars));
        extension_.Send(MPMessageHandler::FocusTableMessage, 0, body.data(), int(body.size()));
        shownFocusTable_ = focus;
        ++changes;
    }
    std::int32_t gain = shownGainBalance_;
    if (PageExchangeCheckBit(cx, 0, IdGainBalance, &gain, 0) && gain != shownGainBalance_) {
        extension_.SendValue(MPMessageHandler::GainBalanceMessage, gain);
        shownGainBalance_ = gain;
        ++changes;
    }
    std::int32_t algorithm = shownAlgorithm_;
    if (PageExchangeValueBasic(cx, 0, IdAlgorithm, kAlgorithms, &algorithm) && algorithm != shownAlgorithm_) {
        extension_.SendValue(MPMessageHandler::AlgorithmMessage, algorithm);
        shownAlgorithm_ = algorithm;
        ++changes;
    }
    // No message carries this choice; it redirects later commands. Being handled last, it leaves
    // the changes sent above in the same pass addressed to the previous subsystem.
    std::int32_t subsystem = extension_.Subsystem;
    if (PageExchangeValue(cx, 0, IdSubsystem, kSubsystems, &subsystem) && subsystem != extension_.Subsystem) {
        extension_.Subsystem = subsystem;
        shownSubsystem_ = subsystem;
        ++changes;
    }
    if (changes)
        ++extension_.changeCount;
    return changes;
}

// Parents follow from the order of the layout: a header opens a group, element 0 opens a row under
// the latest group, and other elements hang under the latest row. The layout must therefore list a
// header before its rows and a row before its elements.
void SetupMP::BuildTree(int pulses)
{
    TreeCtrl tree = GetTree(IdTree);
    tree.DeleteAllItems();
    items_.clear();
    TreeItem group = 0, row = 0;
    for (CalibrationItem& item : CalibrationLayout(pulses)) {
        TreeItem parent = item.header ? TVI_ROOT : item.element == 0 ? group : row;
        const TreeItem made = tree.InsertItem(item.label, parent);
        tree.SetItemData(made, item.Data());
        if (item.header)
            group = made;
        else if (item.element == 0)
            row = made;
        items_.emplace_back(made, std::move(item));
    }
    for (const auto& [handle, item] : items_)
        if (!item.fields.empty() || item.header || item.element == 0)
            tree.Expand(handle);
    treePulses_ = pulses;
}

void SetupMP::DisplayCalibration(int toTree, MultiPingCalibrationBlock& block)
{
    TreeCtrl tree = GetTree(IdTree);
    for (const auto& [handle, item] : items_) {
        if (toTree == 1) {
            if (!item.header)
                tree.SetItemText(handle, CalibrationItemText(item, block));
        } else if (item.Editable()) {
            ReadCalibrationItem(item, tree.GetItemText(handle), block);
        }
    }
}

// The edited values are held only as tree texts, so the block is rebuilt from them and then
// stamped with the format word. The cleared query time makes a following refresh ask for the
// calibration again.
void SetupMP::SendCalibration()
{
    MultiPingCalibrationBlock block;
    DisplayCalibration(0, block);
    block.Set(MultiPingCalibrationBlock::FormatOffset, MultiPingCalibrationBlock::FormatWord);
    extension_.Send(MPMessageHandler::CalibrationMessage, 0, block.bytes.data(), MultiPingCalibrationBlock::Bytes);
    extension_.Handler().lastQueryMs = 0;
}

TreeItem SetupMP::FindItem(int group, int row, int element)
{
    for (const auto& [handle, item] : items_)
        if (item.group == group && item.row == row && item.element == element)
            return handle;
    return 0;
}

// A result of 0 tells the tree control to discard the typed label; an accepted edit is written by
// code instead, in the form AcceptCalibrationEdit returned. A null text means the edit was
// cancelled.
void SetupMP::OnEndLabelEdit(Notification& n)
{
    n.result = 0;
    if (!n.text)
        return;
    for (const auto& [handle, item] : items_) {
        if (handle != n.item)
            continue;
        TreeCtrl tree = GetTree(IdTree);
        const std::optional<std::string> accepted = AcceptCalibrationEdit(item, tree.GetItemText(handle), *n.text);
        if (accepted) {
            // The text has to be in the tree first, since SendCalibration reads the block from
            // there.
            tree.SetItemText(handle, *accepted);
            SendCalibration();
        }
        return;
    }
}

} // namespace vantu
