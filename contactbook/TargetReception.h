#pragma once
// Target reception and the target commands of the main dialog, without
// widgets: the inbound queue and what its messages do (a snippet becomes a
// candidate file and the current target; an open request shows a target
// file), and Save, Delete, Open, Close, zoom, remarks and tag.
//
// Snippets: a start (1261) begins a receiving target (an unfinished one is
// dropped); sonar lines (80) are stored by arrival while receiving; the end
// (1262) finishes it: state 3 when as many lines came as the end announces,
// else 2, at most 1000 lines kept, written at once as the next free
// "Candidate%d.cdt" of the candidate folder, and made current.
//
// Saving writes "Target-<sequence>-<number>.tgt" (a re-save
// "Target-<sequence>-<number>-<revision>.tgt") into the target folder under a
// name no file has yet, and only when that file is written does the
// candidate file go and the coverage mapper hear of the target. A save that
// fails is reported and the target stays current.
//
// An open request from the coverage mapper (1264) is honoured only for a
// ".tgt" or ".cdt" file in the target or candidate folder.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/Target.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nerivade {
struct MessageQueue;
}

namespace contactbook {

class TargetView;
class TargetWriter;

// The candidate or target number after `number`, `step` on: numbering
// starts again at 1 where it would leave the 32-bit range.
int NextNumber(int number, int step);

class TargetReception {
public:
    static constexpr std::uint32_t InboundSize = 1024;
    static constexpr int RemarksLimit = 127;

    // Makes the inbound queue (check Inbound() for null: no memory).
    TargetReception(ContactbookSettings& settings, TargetView& view, TargetWriter& writer);
    ~TargetReception();
    TargetReception(const TargetReception&) = delete;
    TargetReception& operator=(const TargetReception&) = delete;

    nerivade::MessageQueue* Inbound() const { return inbound_; }

    // One timer tick: every waiting message handled and its block freed.
    // True when the current target changed.
    bool Tick();
    // One whole message (header and payload).
    void HandleMessage(std::span<const std::uint8_t> message);

    // False when the target could not be saved (it stays current).
    bool Save();
    void Delete();
    // Shows a target file; false when it could not be read (no target is then current).
    bool Open(const std::string& path);
    void Close();
    // A recent target becomes current again (a thumbnail click); the current
    // one goes into the recent targets.
    void ShowRecent(std::unique_ptr<target> recent);
    void ZoomIn();
    void ZoomOut();
    void SetRemarks(const std::string& text);
    void SetTag(int index);

    target* Current() const { return current_.get(); }
    // A target is on screen that has not been saved as a numbered target.
    bool HasUnsaved() const { return current_ && current_->state < target::Saved; }
    target* Receiving() const { return receiving_.get(); }
    int ReceivedLines() const { return receivedLines_; }
    double Scale() const { return scale_; }
    void SetScale(double scale) { scale_ = scale; }
    const std::string& RemarksText() const { return remarks_; }
    int TagIndex() const { return tagIndex_; }
    const std::string& TargetName() const { return targetName_; }
    // The last thing refused or failed, for the log (empty: none).
    const std::string& LastDiagnostic() const { return diagnostic_; }

    // True when the path names a target or candidate file in one of the two folders.
    bool MayOpen(const std::string& path) const;

private:
    void Start(std::span<const std::uint8_t> payload);
    void Finish(std::span<const std::uint8_t> payload);
    void MakeCurrent(std::unique_ptr<target> next);
    void AfterCommand();
    void Diagnose(const std::string& text) { diagnostic_ = text; }

    ContactbookSettings& settings_;
    TargetView& view_;
    TargetWriter& writer_;
    nerivade::MessageQueue* inbound_ = nullptr;
    std::unique_ptr<target> receiving_;
    std::unique_ptr<target> current_;
    int receivedLines_ = -1;
    double scale_ = 0.1;
    std::string remarks_;
    int tagIndex_ = 0;
    std::string targetName_;
    std::string diagnostic_;
    std::vector<std::string> failures_;  // to tell the operator after the tick
    bool ticking_ = false;
};

// "%s\%s" of a Windows folder and a name.
std::string JoinWindowsPath(const std::string& folder, const std::string& name);
// True when a file exists at the (Windows) path.
bool TargetFileExists(const std::string& path);

} // namespace contactbook
