#pragma once
// Every coverage record and target the mapper has accepted, in memory for
// redrawing, and the coverage file of the run (".enl") they are appended to
// as they arrive.
//
// Coverage file, little-endian, no padding:
//   0 u32 magic 0xBEEF3003    4 i32 0
//   8 records back to back in order of arrival, each an i32 kind (0 coverage
//     record, 1 target) and its body (100 or 680 bytes, as received).
// No count, index or trailer: the file ends after its last record.
//
// The store keeps records in blocks of 10,000 so that a record never moves
// once stored; iteration runs in order of arrival. In memory a record keeps
// only what the chart draws from it (32 bytes of the 100; the file keeps the
// whole record), so that a whole survey day fits: 24 hours of two
// frequencies at 10 pings a second are 1,728,000 records, about 55 MB. It
// keeps at most kMaxRecords: past them the oldest block goes, and Dropped()
// says how many went (the file keeps everything). Clearing either
// collection raises its generation, by which a holder of references (the
// chart) knows to forget them.

#include "core/CoverageRecordLayout.h"
#include "core/TargetSummary.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coveragemapper {

using CoverageRecordBytes = std::array<std::uint8_t, nerivade::CoverageRecordLayout::Size>;

// The fields the chart reads of a coverage record.
struct CoverageFields {
    float heading = 0;      // degrees clockwise from north
    float groundRange = 0;  // metres each side
    float speed = 0;
    float fishLongitude = 0, fishLatitude = 0;  // minutes of arc
    float shipLongitude = 0, shipLatitude = 0;
    std::uint16_t units = 0;
    std::uint16_t subsystem = 0;
};
static_assert(sizeof(CoverageFields) == 32, "a stored record is 32 bytes");
CoverageFields ReadCoverageFields(const CoverageRecordBytes& record);

// One target as the list keeps it: the body as received and its fields.
struct TargetNode {
    std::array<std::uint8_t, nerivade::TargetSummary::Size> body{};
    nerivade::TargetSummary summary;

    // Decodes the body into the summary.
    void Decode() { summary.Read(body); }
};

inline constexpr std::uint32_t kCoverageFileMagic = 0xBEEF3003u;
inline constexpr int kCoverageKindRecord = 0;
inline constexpr int kCoverageKindTarget = 1;

class CoverageBlock {
public:
    static constexpr std::size_t kCapacity = 10000;
    CoverageBlock() { records_.reserve(kCapacity); }
    std::size_t Count() const { return records_.size(); }
    const CoverageFields& Record(std::size_t i) const { return records_[i]; }
    const CoverageBlock* Next() const { return next_; }

private:
    friend class CoverageStore;
    std::vector<CoverageFields> records_;
    CoverageBlock* next_ = nullptr;
};

class CoverageStore {
public:
    // More than a survey day (1,728,000 records): 64 MB at most.
    static constexpr std::size_t kMaxRecords = 2000000;

    CoverageStore();
    ~CoverageStore();
    CoverageStore(const CoverageStore&) = delete;
    CoverageStore& operator=(const CoverageStore&) = delete;

    // The current coverage file name, without ".enl" (a Windows-style path).
    void SetFileName(const std::string& name) { fileName_ = name; }
    const std::string& FileName() const { return fileName_; }

    // Memory, then the file as kind 0: -1 when the file write failed (the
    // record stays in memory).
    int AddRecord(const CoverageRecordBytes& record);
    // Memory only.
    int Append(const CoverageRecordBytes& record);
    // Appends one record of the given kind to the coverage file, opening it
    // when none is open: 0 written (or a kind other than 0 and 1, which
    // writes nothing), -1 not written. A short write is cut back off the file
    // so that the next record starts where a record should.
    int WriteToFile(std::span<const std::uint8_t> body, int kind);
    void CloseFile();
    bool FileOpen() const { return file_ != nullptr; }
    // Closes the file, drops every record and block.
    void Clear();

    const CoverageBlock& FirstBlock() const { return *blocks_.front(); }
    std::size_t Count() const;
    template <class F>
    void ForEach(F&& f) const
    {
        for (const CoverageBlock* b = blocks_.front().get(); b != nullptr; b = b->Next())
            for (std::size_t i = 0; i < b->Count(); ++i)
                f(b->Record(i));
    }
    std::uint64_t Generation() const { return generation_; }
    // Records let go to stay within kMaxRecords since the last Clear.
    std::size_t Dropped() const { return dropped_; }
    // The memory the records take, blocks whole.
    std::size_t MemoryBytes() const { return blocks_.size() * sizeof(CoverageFields) * CoverageBlock::kCapacity; }

    // Why the last write failed ("" after a write that succeeded).
    const std::string& WriteProblem() const { return writeProblem_; }

private:
    bool OpenFile();
    std::vector<std::unique_ptr<CoverageBlock>> blocks_;
    CoverageBlock* current_ = nullptr;
    std::string fileName_;
    std::string openPath_;
    std::FILE* file_ = nullptr;
    std::string writeProblem_;
    std::uint64_t generation_ = 0;
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
};

// The targets, newest first. A summary of a target already listed (the same
// settings sequence and target number) takes the place of the earlier one,
// in place; past kMaxTargets the oldest tenth goes at once (the generation
// rises, so the chart forgets its references and draws again).
class TargetList {
public:
    static constexpr std::size_t kMaxTargets = 5000;

    // Memory, then the file as kind 1 through the store's writer; -1 for a
    // null node or a failed write (the node stays in the list).
    // `kept`, when given, is set to the node the list holds for it.
    int Add(std::unique_ptr<TargetNode> node, CoverageStore& store, const TargetNode** kept = nullptr);
    // The node the list holds for it (null for a null node).
    const TargetNode* Push(std::unique_ptr<TargetNode> node);
    void Clear();
    int Count() const { return static_cast<int>(nodes_.size()); }
    // Newest first.
    const TargetNode* Head() const { return nodes_.empty() ? nullptr : nodes_.back().get(); }
    template <class F>
    void ForEachNewestFirst(F&& f) const
    {
        for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
            f(**it);
    }
    std::uint64_t Generation() const { return generation_; }
    // Targets let go to stay within kMaxTargets since the last Clear.
    std::size_t Dropped() const { return dropped_; }

private:
    std::vector<std::unique_ptr<TargetNode>> nodes_;  // oldest first
    std::uint64_t generation_ = 0;
    std::size_t dropped_ = 0;
};

// What a read found, for the diagnostic of a file that was not whole.
struct CoverageFileReport {
    std::size_t records = 0;
    std::size_t targets = 0;
    std::size_t unknownKinds = 0;
    bool truncated = false;
    std::string problem;  // why the file was refused
};

// Fills the store and the list (memory only) from a coverage file; the
// caller clears both first. 0 read (what came before a cut-off tail is
// kept), -1 when the file is missing or its header is short or wrong.
int ReadCoverageFile(const std::string& path, CoverageStore& store, TargetList& list,
                     CoverageFileReport* report = nullptr);

// "%04i%02i%02i%02i%02i%02i" of the UTC time, after "folder\" when a folder
// is given. A folder of blanks counts as none: the file then goes to the
// working folder. Times outside 32-bit seconds take 1970-01-02 00:00:00.
std::string NewCoverageFileName(const std::string& folder, std::int64_t secondsSince1970);

} // namespace coveragemapper
