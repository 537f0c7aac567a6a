/*
 * Holds accepted coverage and targets in memory and appends the raw bodies to a coverage file. A
 * new record is decoded into the newest block first and then written, while a target goes through
 * the list and then the same file writer. The file is opened by the first write that needs it and
 * closed after a failed one, so the next write tries to open it again. Reading a file back uses
 * the memory-only paths, so nothing is written twice. Nothing here locks, so callers must not use
 * a store or list from two threads at once.
 */
#include "coveragemapper/CoverageStore.h"

#include "core/LittleEndian.h"
#include "platform/profile/WindowsPath.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>

namespace coveragemapper {

using nerivade::CoverageRecordLayout;

// Picks out the 32 bytes kept in memory; the rest of the body reaches only the file. Values are
// not checked, so the chart has to cope with positions it cannot show.
CoverageFields ReadCoverageFields(const CoverageRecordBytes& record)
{
    using L = CoverageRecordLayout;
    const std::span<const std::uint8_t> b(record);
    CoverageFields f;
    f.heading = nerivade::LeReadFloat(b, L::Heading);
    f.groundRange = nerivade::LeReadFloat(b, L::GroundRange);
    f.speed = nerivade::LeReadFloat(b, L::Speed);
    f.fishLongitude = nerivade::LeReadFloat(b, L::FishLongitude);
    f.fishLatitude = nerivade::LeReadFloat(b, L::FishLatitude);
    f.shipLongitude = nerivade::LeReadFloat(b, L::ShipLongitude);
    f.shipLatitude = nerivade::LeReadFloat(b, L::ShipLatitude);
    f.units = nerivade::LeRead16(b, L::CoordUnits);
    f.subsystem = nerivade::LeRead16(b, L::Subsystem);
    return f;
}

CoverageStore::CoverageStore()
{
    // There is at least one block from here on, which lets FirstBlock and current_ be used without
    // a check.
    blocks_.push_back(std::make_unique<CoverageBlock>());
    current_ = blocks_.front().get();
}

CoverageStore::~CoverageStore()
{
    CloseFile();
}

int CoverageStore::Append(const CoverageRecordBytes& record)
{
    // Both counts matter: eviction waits until the newest block is full, so the store drops whole
    // blocks only. At 2,000,000 records, 200 full blocks, the next append drops 10,000 and leaves
    // 1,990,001. The size test keeps the current block from being evicted.
    if (count_ >= kMaxRecords && blocks_.size() > 1 && current_->Count() >= CoverageBlock::kCapacity) {
        // The oldest block goes and is reused for the newest records.
        std::unique_ptr<CoverageBlock> oldest = std::move(blocks_.front());
        blocks_.erase(blocks_.begin());
        count_ -= oldest->Count();
        dropped_ += oldest->Count();
        // Clearing keeps the vector's capacity, so refilling the block neither allocates nor moves
        // records.
        oldest->records_.clear();
        oldest->next_ = nullptr;
        // Linking the emptied block behind the full one lets the step below advance into it as if
        // it were new.
        current_->next_ = oldest.get();
        blocks_.push_back(std::move(oldest));
    }
    if (current_->Count() >= CoverageBlock::kCapacity) {
        if (current_->next_ == nullptr) {
            blocks_.push_back(std::make_unique<CoverageBlock>());
            current_->next_ = blocks_.back().get();
        }
        current_ = current_->next_;
    }
    current_->records_.push_back(ReadCoverageFields(record));
    ++count_;
    return 0;
}

int CoverageStore::AddRecord(const CoverageRecordBytes& record)
{
    // Memory comes first, so a failed file write still leaves the record on the chart; the result
    // reports the file only.
    Append(record);
    return WriteToFile(record, kCoverageKindRecord);
}

std::size_t CoverageStore::Count() const
{
    return count_;
}

bool CoverageStore::OpenFile()
{
    // A name of one character counts as unset, which covers a single blank.
    if (fileName_.size() <= 1) {
        writeProblem_ = "no coverage file name";
        return false;
    }
    const std::string path = platform::profile::NativePath(fileName_ + ".enl");
    // A new file gets the header; an existing one is taken only when it is a
    // coverage file, so that no other file is ever written into.
    std::FILE* f = std::fopen(path.c_str(), "w+bx");
    // The "x" mode fails if the file exists, so creating can never truncate earlier coverage.
    if (f != nullptr) {
        std::uint8_t header[8] = {};
        nerivade::LeWrite32(header, 0, kCoverageFileMagic);
        if (std::fwrite(header, 1, sizeof header, f) != sizeof header || std::fflush(f) != 0) {
            std::fclose(f);
            writeProblem_ = "cannot write the header of " + path;
            return false;
        }
    } else {
        f = std::fopen(path.c_str(), "r+b");
        if (f == nullptr) {
            writeProblem_ = "cannot create " + path;
            return false;
        }
        std::uint8_t header[8] = {};
        const std::size_t got = std::fread(header, 1, sizeof header, f);
        // The end-of-file test tells an empty file from a read error, which falls through to the
        // refusal below.
        if (got == 0 && std::feof(f)) {
            // An empty file: give it the header.
            nerivade::LeWrite32(header, 0, kCoverageFileMagic);
            std::clearerr(f);
            // The seek returns to the start, and C also requires a repositioning between reading
            // and writing on one stream.
            if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, f) != sizeof header) {
                std::fclose(f);
                writeProblem_ = "cannot write the header of " + path;
                return false;
            }
        } else if (got != sizeof header || nerivade::LeRead32(header, 0) != kCoverageFileMagic) {
            std::fclose(f);
            writeProblem_ = path + " is not a coverage file";
            return false;
        }
    }
    file_ = f;
    openPath_ = path;
    return true;
}

// The body must have the size that belongs to its kind, 100 or 680 bytes, because the reader
// derives the length from the kind alone.
int CoverageStore::WriteToFile(std::span<const std::uint8_t> body, int kind)
{
    if (kind != kCoverageKindRecord && kind != kCoverageKindTarget)
        return 0;
    if (file_ == nullptr && !OpenFile())
        return -1;
    // An existing file has just had its header read, so the position must move to the end before
    // anything is written.
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        writeProblem_ = "cannot seek in " + openPath_;
        CloseFile();
        return -1;
    }
    // Remembers where this record begins, as the point to cut back to. The first record starts at
    // 8 and, if it is coverage, the second starts at 8 + 4 + 100 = 112.
    const long start = std::ftell(file_);
    std::uint8_t word[4];
    nerivade::LeWriteI32(word, 0, kind);
    // The flush is part of the test, since a full disk may show only when buffered bytes are
    // written out.
    const bool whole = std::fwrite(word, 1, 4, file_) == 4
        && std::fwrite(body.data(), 1, body.size(), file_) == body.size() && std::fflush(file_) == 0;
    if (!whole) {
        writeProblem_ = "cannot write to " + openPath_;
        const std::string path = openPath_;
        // Closing comes before the cut, because fclose may still write buffered bytes and lengthen
        // the file again.
        CloseFile();
        // Cut the partial record off, so the next record is not read as its tail.
        if (start >= 8) {
            std::error_code ec;
            std::filesystem::resize_file(path, static_cast<std::uintmax_t>(start), ec);
        }
        return -1;
    }
    writeProblem_.clear();
    return 0;
}

void CoverageStore::CloseFile()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// The file name is kept, so a later write reopens the same file and appends to it unless a new
// name is set.
void CoverageStore::Clear()
{
    CloseFile();
    blocks_.resize(1);
    blocks_.front()->records_.clear();
    // The blocks this pointer led to have just been freed.
    blocks_.front()->next_ = nullptr;
    current_ = blocks_.front().get();
    count_ = 0;
    dropped_ = 0;
    ++generation_;
}

int TargetList::Add(std::unique_ptr<TargetNode> node, CoverageStore& store, const TargetNode** kept)
{
    // The node is moved away here, so the write below uses the node the list holds. An update of a
    // listed target is written as a further record; on reading back, the later one replaces the
    // earlier.
    const TargetNode* n = Push(std::move(node));
    if (kept != nullptr)
        *kept = n;
    if (n == nullptr)
        return -1;
    return store.WriteToFile(n->body, kCoverageKindTarget);
}

// The summary must be decoded before the call, since matching uses it and not the body.
const TargetNode* TargetList::Push(std::unique_ptr<TargetNode> node)
{
    if (!node)
        return nullptr;
    const nerivade::TargetSummary& s = node->summary;
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        TargetNode& listed = **it;
        if (listed.summary.sequenceNumber == s.sequenceNumber && listed.summary.targetNumber == s.targetNumber) {
            // Copying into the listed node keeps its address and its place in the order, so
            // pointers to it stay valid; the node passed in is freed on return.
            listed.body = node->body;
            listed.summary = s;
            return &listed;
        }
    }
    // Dropping a tenth at once avoids a full redraw for each further target: with 5000 listed, a
    // new one removes 500 and leaves 4501.
    if (nodes_.size() >= kMaxTargets) {
        const std::size_t drop = kMaxTargets / 10;
        nodes_.erase(nodes_.begin(), nodes_.begin() + static_cast<std::ptrdiff_t>(drop));
        dropped_ += drop;
        ++generation_;
    }
    nodes_.push_back(std::move(node));
    return nodes_.back().get();
}

void TargetList::Clear()
{
    nodes_.clear();
    dropped_ = 0;
    ++generation_;
}

int ReadCoverageFile(const std::string& path, CoverageStore& store, TargetList& list, CoverageFileReport* report)
{
    CoverageFileReport local;
    CoverageFileReport& r = report != nullptr ? *report : local;
    r = {};
    list.Clear();
    std::FILE* f = std::fopen(platform::profile::NativePath(path).c_str(), "rb");
    if (f == nullptr) {
        r.problem = "cannot open " + path;
        return -1;
    }
    std::uint8_t header[8];
    if (std::fread(header, 1, sizeof header, f) != sizeof header
        || nerivade::LeRead32(header, 0) != kCoverageFileMagic) {
        std::fclose(f);
        r.problem = path + " is not a coverage file";
        return -1;
    }
    for (;;) {
        std::uint8_t word[4];
        // With no record count in the file, running out of bytes at a kind word is the normal end;
        // a short body is what sets truncated.
        if (std::fread(word, 1, 4, f) != 4)
            break;
        const std::int32_t kind = nerivade::LeReadI32(word, 0);
        if (kind == kCoverageKindRecord) {
            CoverageRecordBytes record;
            if (std::fread(record.data(), 1, record.size(), f) != record.size()) {
                r.truncated = true;
                break;
            }
            store.Append(record);
            ++r.records;
        } else if (kind == kCoverageKindTarget) {
            auto node = std::make_unique<TargetNode>();
            if (std::fread(node->body.data(), 1, node->body.size(), f) != node->body.size()) {
                r.truncated = true;
                break;
            }
            // Push compares sequence and target numbers, so the summary has to be filled first.
            // Repeats merge there, so r.targets can exceed the list's count.
            node->Decode();
            list.Push(std::move(node));
            ++r.targets;
        } else {
            ++r.unknownKinds;  // the next word is taken as the next kind
        }
    }
    std::fclose(f);
    return 0;
}

std::string NewCoverageFileName(const std::string& folder, std::int64_t seconds)
{
    using namespace std::chrono;
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        seconds = 86400;
    const sys_seconds t{std::chrono::seconds(seconds)};
    // floor rounds towards the past, so times before 1970 keep a time of day from 0 to 24 hours:
    // -1 gives 19691231235959, and 90061 gives 19700102010101.
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<std::chrono::seconds> hms{t - day};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04i%02u%02u%02i%02i%02i", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    // The default folder is a single blank, so it takes this route; ".enl" is added when the store
    // opens the file.
    const bool blank = folder.find_first_not_of(" \t") == std::string::npos;
    if (blank)
        return stamp;
    return folder + "\\" + stamp;
}

} // namespace coveragemapper
