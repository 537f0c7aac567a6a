/*
 * Turns a stream of queued messages into a target on screen and carries out the commands on it.
 * Tick drains the queue: a start message creates the target being received, sonar data messages
 * add lines to it, and an end message writes it to a candidate file and makes it current. An open
 * request loads a file instead, once its path has been checked. Save, Delete, Close, zoom, remarks
 * and tag then act on the current target. The settings supply the folders and the running numbers,
 * which advance as names are used up; drawing goes through the view, and pictures, reports and
 * logs through the writer.
 */
#include "contactbook/TargetReception.h"

#include "contactbook/TargetView.h"
#include "contactbook/TargetWriter.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/TargetStartBody.h"
#include "core/TargetSummary.h"
#include "platform/profile/WindowsPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace contactbook {

using namespace nerivade;

namespace {

// Numbers tried for a free file name before a save gives up.
constexpr int kNameTries = 100000;

std::string Format(const char* format, int a, int b, int c = 0)
{
    // The longest name, with three ints of 11 characters each, takes 42 characters and fits. With
    // a two-number format, snprintf ignores the extra argument.
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The result keeps its dot, as in ".tgt". The lambda takes an unsigned char because tolower is
// undefined for negative char values.
std::string LowerExtension(const std::string& path)
{
    const std::filesystem::path p(platform::profile::NativePath(path));
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

// Compares whole path components, so a folder "targets" does not match a file under "targets2", as
// a plain text prefix would. The file path must already be canonical, because only the folder is
// resolved here.
bool Inside(const std::filesystem::path& file, const std::string& windowsFolder)
{
    std::error_code error;
    const auto folder = std::filesystem::weakly_canonical(platform::profile::NativePath(windowsFolder), error);
    // An empty folder has no components to compare, so without this test every file would count as
    // inside it.
    if (error || folder.empty())
        return false;
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty())
            continue;  // a trailing separator
        if (f == file.end() || *f != *d)
            return false;
    }
    // Something must be left after the folder's components; the folder itself is not inside
    // itself.
    return f != file.end();
}

} // namespace

// Adds in 64 bits so that the sum cannot overflow, and starts again at 1 when it leaves the int
// range: 2147483647 with step 1 gives 1.
int NextNumber(int number, int step)
{
    const std::int64_t next = std::int64_t{number} + step;
    return next > INT32_MAX || next < INT32_MIN ? 1 : static_cast<int>(next);
}

std::string JoinWindowsPath(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

// The error code overload keeps the check from throwing; a path that cannot be examined counts as
// not existing.
bool TargetFileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(platform::profile::NativePath(path), error);
}

TargetReception::TargetReception(ContactbookSettings& settings, TargetView& view, TargetWriter& writer)
    : settings_(settings), view_(view), writer_(writer), inbound_(MessageQueueCreate(1, InboundSize))
{
}

TargetReception::~TargetReception()
{
    // Messages still waiting are owned by the queue's user, so each is freed before its entry is
    // popped and the queue itself goes last.
    while (MessageQueueEntry* e = MessageQueuePeek(inbound_)) {
        SonarMessageFree(static_cast<SonarMessage*>(e->data));
        MessageQueuePop(inbound_, 0);
    }
    MessageQueueFree(inbound_);
}

// Handles everything waiting in the queue and returns whether a different target object is current
// afterwards, judged by its address.
bool TargetReception::Tick()
{
    // A box shown below runs the timer again: the entry being handled must
    // not be taken twice.
    if (ticking_)
        return false;
    ticking_ = true;
    const target* before = current_.get();
    if (MessageQueueWait(inbound_, 0) == 1) {
        while (MessageQueueEntry* e = MessageQueuePeek(inbound_)) {
            auto* block = static_cast<SonarMessage*>(e->data);
            if (block)
                HandleMessage(SonarMessageBytes(block));
            SonarMessageFree(block);
            MessageQueuePop(inbound_, 0);
        }
    }
    // What could not be written is told once the queue is done with.
    std::vector<std::string> failures;
    // Swapping empties failures_ before a report is shown, so each text is told once. ticking_ is
    // still set here, which keeps a nested Tick from starting while a box is open.
    failures.swap(failures_);
    for (const std::string& text : failures)
        view_.Report(text, "Can't create file");
    ticking_ = false;
    return current_.get() != before;
}

void TargetReception::HandleMessage(std::span<const std::uint8_t> m)
{
    SonarMessageHeader h;
    if (!h.Read(m) || h.marker != SonarMessageHeader::Marker)
        return;
    // The payload is the smaller of what the header announces and what is present: 5000 announced
    // with 1000 there gives 1000. The subtraction relies on Read refusing a message shorter than a
    // header.
    const auto payload = m.subspan(SonarMessageHeader::Size,
                                   std::min<std::size_t>(h.payloadBytes, m.size() - SonarMessageHeader::Size));
    switch (h.messageType) {
    case MessageTypeTargetStart:
        Start(payload);
        break;
    case MessageTypeSonarData:
        // The count doubles as the index of the next line, starting at 0. Lines arriving without a
        // valid start before them are dropped.
        if (receiving_ && receivedLines_ >= 0) {
            receiving_->AddLine(receivedLines_, m);
            ++receivedLines_;
        }
        break;
    case MessageTypeTargetEnd:
        if (receiving_)
            Finish(payload);
        break;
    case MessageTypeTargetOpen: {
        TargetSummary s;
        if (!s.Read(payload)) {
            Diagnose("An open request of the wrong size was ignored.");
            break;
        }
        const std::string path = s.FilePath();
        // The path comes out of the message, so it must pass the folder and extension check before
        // anything is read from it.
        if (!MayOpen(path)) {
            Diagnose("An open request for \"" + path + "\", which is not a target file of the target folders, was ignored.");
            break;
        }
        Open(path);
        break;
    }
    default:
        break;
    }
}

// A new start discards a target still being received. If its body is refused, receiving_ stays
// null and the count -1, so the lines and the end that follow are ignored too.
void TargetReception::Start(std::span<const std::uint8_t> payload)
{
    receiving_.reset();
    receivedLines_ = -1;
    TargetStartBody body;
    if (!body.Read(payload)) {
        Diagnose("A target start of the wrong size was ignored.");
        return;
    }
    receivedLines_ = 0;
    auto t = std::make_unique<target>();
    t->announcedLines = body.lineCount;
    t->markedPing = t->currentPing = body.pingNumber;
    t->markedSample = t->currentSample = body.sample;
    t->soundSpeed = body.soundSpeed;
    // Half the announced metres per pixel: 0.2 gives 0.1. Values of 0.01 or less are not used and
    // give 0.1.
    t->scale = body.metresPerPixel > 0.01 ? body.metresPerPixel / 2 : 0.1;
    t->dataKind = body.byte36 == 1 ? 5 : body.systemType;
    t->navigation = body.navigation;
    t->palette = body.palette;
    t->SetDataFileName(body.fileName);
    const std::string& exportName = settings_.sorbaTargetName;
    std::copy_n(exportName.begin(), std::min<std::size_t>(exportName.size(), 22), t->exportBlock.name.begin());
    t->exportBlock.values = settings_.exportValues;
    receiving_ = std::move(t);
    view_.SetPalette(body.palette);
}

void TargetReception::Finish(std::span<const std::uint8_t> payload)
{
    TargetEndBody end;
    // An unreadable end gets a count that no reception can match, since receivedLines_ is at least
    // 0 here, so the target is marked incomplete.
    if (!end.Read(payload))
        end.lineCount = -1;
    target& t = *receiving_;
    t.state = receivedLines_ == end.lineCount ? target::Complete : target::Incomplete;
    // The state above compares the full count; only the stored number is limited to MaxLines.
    t.storedLines = std::min(receivedLines_, target::MaxLines);
    // The next candidate number whose file does not exist yet.
    std::string name;
    // The setting advances on every try, taken or not. With NextCandidate 7 and files 7 and 8
    // present, the target becomes 9 and the setting 10.
    for (int i = 0; i < kNameTries; ++i) {
        name = JoinWindowsPath(settings_.candidatePath, "Candidate" + std::to_string(settings_.NextCandidate) + ".cdt");
        t.candidateNumber = settings_.NextCandidate;
        settings_.NextCandidate = NextNumber(settings_.NextCandidate, 1);
        if (!TargetFileExists(name))
            break;
    }
    t.SetFileName(name);
    // A failed write does not stop the target from becoming current. The text waits in failures_
    // until Tick has emptied the queue.
    if (t.WriteFile() != 0) {
        Diagnose("The candidate file \"" + name + "\" could not be written.");
        failures_.push_back("The candidate file \"" + name + "\" could not be written; the target is on screen only.");
    }
    MakeCurrent(std::move(receiving_));
    target& c = *current_;
    if (c.scale <= 0) {
        c.scale = 0.1;
        scale_ = 0.1;
    } else {
        scale_ = c.scale;
    }
    remarks_.clear();
    view_.RedrawTarget(c);
    receivedLines_ = -1;
    view_.BringToForeground();
}

// Takes ownership of the next target. The previous one goes to the recent list only if it has a
// key line; otherwise the assignment destroys it.
void TargetReception::MakeCurrent(std::unique_ptr<target> next)
{
    if (current_ && current_->KeyLine())
        view_.AddRecentTarget(std::move(current_));
    current_ = std::move(next);
}

void TargetReception::AfterCommand()
{
    view_.ClearImageAreas();
    remarks_.clear();
    view_.ResetMarkers();
}

// Returns false only when no free name is found or the target file cannot be written; the target
// then stays current. Having nothing to save, or being held back by the flag file, returns true.
bool TargetReception::Save()
{
    if (!current_) {
        AfterCommand();
        return true;
    }
    target& t = *current_;
    if (settings_.TOVALD == 1 && TargetFileExists(settings_.sorbaFlagFilename))
        return true;  // the outside system holds saves back
    const bool resave = t.state == target::Saved;
    const int seq = settings_.SequenceNumber;
    // A name no file has yet: the next revision, or the next target number.
    int number = resave ? t.targetNumber : settings_.NextTarget;
    int revision = t.revision;
    std::string name, path;
    bool free = false;
    // A target 12 of revision 2 in sequence 3 is tried as Target-3-12-3, then Target-3-12-4. A new
    // target keeps its revision and changes its number instead.
    for (int i = 0; i < kNameTries && !free; ++i) {
        if (resave) {
            ++revision;
            name = Format("Target-%d-%d-%d", seq, number, revision);
        } else {
            // The first try uses NextTarget as it stands. The step is at least 1, because an
            // offset of 0 would test the same name each time.
            if (i > 0)
                number = NextNumber(number, std::max(settings_.NextTargetOffset, 1));
            name = Format("Target-%d-%d", seq, number);
        }
        path = JoinWindowsPath(settings_.targetPath, name + ".tgt");
        free = !TargetFileExists(path);
    }
    if (!free) {
        view_.Report("No free target file name was found in \"" + settings_.targetPath + "\"; the target was not saved.",
                     "Target not saved");
        return false;
    }
    if (settings_.TOVALD == 1) {
        // The export already carries the number this save gives the target.
        const std::int32_t before = t.targetNumber;
        t.targetNumber = number;
        writer_.WriteExportImage(t);
        writer_.WriteExportRecord(t);
        // Put back so that oldNumber below records the real previous number, which a failed write
        // restores.
        t.targetNumber = before;
    }
    targetName_ = name;
    writer_.WriteTargetJpeg(t, name);
    writer_.WriteHtmlReport(t, name);

    // The fields must hold their new values before the file is written, so the old ones are kept
    // for undoing the change.
    const std::string candidateFile = t.FileName();
    const target::State oldState = static_cast<target::State>(t.state);
    const std::int32_t oldNumber = t.targetNumber, oldRevision = t.revision;
    const std::uint8_t oldTag = t.tag;
    t.SetFileName(path);
    t.state = target::Saved;
    t.revision = revision;
    t.targetNumber = number;
    t.tag = static_cast<std::uint8_t>(tagIndex_);
    if (t.WriteFile() != 0) {
        // The target stays as it was, its candidate file too.
        t.SetFileName(candidateFile);
        t.state = oldState;
        t.targetNumber = oldNumber;
        t.revision = oldRevision;
        t.tag = oldTag;
        view_.Report("The target file \"" + path + "\" could not be written; the target was not saved.",
                     "Target not saved");
        return false;
    }
    // With an offset of 0 the setting stays on the number just used, and the next save steps past
    // the existing file.
    if (!resave)
        settings_.NextTarget = NextNumber(number, settings_.NextTargetOffset);
    if (t.PostSummary(settings_.SequenceNumber) != 0)
        Diagnose("The summary of \"" + path + "\" could not be queued for the coverage mapper.");
    // The candidate file goes only now that the target file is written. A resave leaves the
    // earlier revision's file in place.
    if (!resave && candidateFile.size() >= 2 && candidateFile != path) {
        target old;
        old.SetFileName(candidateFile);
        old.DeleteFile();
    }
    if (settings_.ASCIILog == 1)
        writer_.WriteAsciiLog(t, name);
    if (settings_.ExcelLog == 1)
        writer_.WriteExcelLog(t, name);
    // This destroys the object t refers to, so the logs have to be written before it.
    current_.reset();
    AfterCommand();
    return true;
}

void TargetReception::Delete()
{
    if (current_) {
        target& t = *current_;
        const std::string file = t.FileName();
        if (t.state == target::Saved && file.size() > 3) {
            // Cuts the three letters of the extension but keeps the dot: "Target-3-12.tgt" leads
            // to "Target-3-12.jpg" and "Target-3-12.htm".
            const std::string stem = file.substr(0, file.size() - 3);
            if (stem.size() > 1) {
                for (const char* ext : {"jpg", "htm"}) {
                    target other;
                    other.SetFileName(stem + ext);
                    other.DeleteFile();
                }
            }
        }
        t.DeleteFile();
        current_.reset();
    }
    AfterCommand();
}

// The current target moves to the recent list before the file is read, so after a failed read no
// target is current.
bool TargetReception::Open(const std::string& path)
{
    if (current_)
        view_.AddRecentTarget(std::move(current_));
    current_.reset();
    auto t = std::make_unique<target>();
    t->SetFileName(path);
    if (t->ReadFile() != 0) {
        Diagnose("The target file \"" + path + "\" could not be read.");
        return false;
    }
    current_ = std::move(t);
    scale_ = current_->scale;
    remarks_ = current_->Remarks();
    tagIndex_ = current_->tag;
    view_.ShowTarget(*current_);
    return true;
}

// Takes ownership of the given target and swaps it with the current one, which goes to the recent
// list; null changes nothing.
void TargetReception::ShowRecent(std::unique_ptr<target> recent)
{
    if (!recent)
        return;
    if (current_)
        view_.AddRecentTarget(std::move(current_));
    current_ = std::move(recent);
    scale_ = current_->scale > 0 ? current_->scale : 0.1;
    remarks_ = current_->Remarks();
    tagIndex_ = current_->tag;
    view_.RedrawTarget(*current_);
}

// Drops the current target without writing it or adding it to the recent list.
void TargetReception::Close()
{
    if (!current_)
        return;
    current_.reset();
    AfterCommand();
}

// Changes only scale_, not the target's own scale. One step takes 0.1 to about 0.067, and
// ZoomOut's factor of 1.5 undoes it; at 0.005 or below the scale no longer shrinks.
void TargetReception::ZoomIn()
{
    if (scale_ > 0.005)
        scale_ *= 2.0 / 3.0;
    if (scale_ <= 0)
        scale_ = 0.1;
    view_.RenderTargetImage();
}

void TargetReception::ZoomOut()
{
    if (scale_ < 1.0)
        scale_ *= 1.5;
    if (scale_ <= 0)
        scale_ = 0.1;
    view_.RenderTargetImage();
}

// remarks_ keeps the whole text, while the target gets at most its first RemarksLimit characters.
void TargetReception::SetRemarks(const std::string& text)
{
    remarks_ = text;
    if (current_)
        current_->SetRemarks(text.substr(0, RemarksLimit));
}

// The index is kept even without a current target, and Save writes it into the target it saves.
// The target holds it in 8 bits, so it must lie within 0 to 255.
void TargetReception::SetTag(int index)
{
    tagIndex_ = index;
    if (current_)
        current_->tag = static_cast<std::uint8_t>(index);
}

bool TargetReception::MayOpen(const std::string& path) const
{
    const std::string ext = LowerExtension(path);
    if (ext != ".tgt" && ext != ".cdt")
        return false;
    std::error_code error;
    // Resolves ".." and links first, so a path is judged by where it leads and not by how it is
    // spelled.
    const auto file = std::filesystem::weakly_canonical(platform::profile::NativePath(path), error);
    if (error)
        return false;
    return Inside(file, settings_.targetPath) || Inside(file, settings_.candidatePath);
}

} // namespace contactbook
