/*
 * Reads a QDX or SEG-Y file step by step and posts its contents to the hub as sonar messages. Open
 * picks the format by file ending, Pace works out how many steps are due, and StepQdx or StepSegy
 * reads, checks and posts one message each. A step returns 1 when a message was posted; 0 ends the
 * round. formatState_ is -1 until the start of the file has been examined, 1 once accepted and 0
 * after Refuse. Read turns a short read into the mode kEndOfFile, on which EndOfFile finishes,
 * loops or opens the next list entry.
 */
#include "recording/StoragePlayback.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/profile/WindowsPath.h"
#include "recording/SegyConversion.h"
#include "recording/SegyHeaders.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageDataServices.h"

namespace nerivade {
namespace {

constexpr std::uint16_t kNavigationOffsets = 181;
constexpr std::size_t kSideScanHeaderSize = 80;

// Bytes per sample of a data format, as the recorder's readers size them;
// an unknown or packed format gives 0, leaving the size to the sample codec.
std::uint32_t BytesPerSample(std::uint16_t dataFormat) {
  switch (dataFormat) {
    case 0: case 2: case 3: case 4: return 2;
    case 1: case 6: case 8: return 4;
    case 5: return 1;
    case 7: return 8;
    // With size 0 the fit test in StepQdx reduces to the header size, so messages in such formats
    // still play.
    default: return 0;
  }
}

bool EndsWithIgnoringCase(const std::string& name, const char* ending) {
  const std::size_t n = std::strlen(ending);
  // The name must be longer than the ending, so a bare ".sgy" does not match. The ending has to be
  // given in lower case, as only the name is folded.
  if (name.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char a = name[name.size() - n + i];
    const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
    if (lower != ending[i]) return false;
  }
  return true;
}

// Taken from the conversion the SEG-Y code uses, so the comparisons below agree with its table.
std::uint8_t EbcdicC() {
  const char c = 'C';
  std::uint8_t e = 0;
  AsciiToEbcdic(&c, &e, 1);
  return e;
}

}  // namespace

void StoragePlayback::FileCloser::operator()(std::FILE* f) const { std::fclose(f); }

StoragePlayback::StoragePlayback(StorageDataProcessor& processor) : processor_(processor) {}

// A message held back for the pause has not reached the hub and still belongs to this object.
StoragePlayback::~StoragePlayback() { SonarMessageFree(held_); }

void StoragePlayback::Open() {
  const StorageSettings& s = processor_.WorkingSettings();
  // Returns at once when a file is open, so a caller that wants another file must have closed the
  // first.
  if (file_ || s.PlaybackMode != kPlay) return;
  RecordingStatus& status = processor_.WorkingStatus();
  const std::string name = s.PlaybackDir.empty() ? s.PlaybackFile : s.PlaybackDir + "\\" + s.PlaybackFile;
  file_.reset(std::fopen(platform::profile::NativePath(name).c_str(), "rb"));
  status.PlaybackPosition = 0;
  status.PlaybackProblem.clear();
  status.PlaybackFileName = name;
  // The format is examined in the first step, not here. The search flag and the count of played
  // messages must start afresh too, or the previous file would decide how this one ends.
  formatState_ = -1;
  segySearching_ = false;
  playedFromFile_ = 0;
  status.PlaybackOpenFailed = !file_;
  if (!file_) {
    // Copied before the strings are built, as later library calls may change errno.
    const int error = errno;
    Refuse(std::string("cannot be opened: ") + std::strerror(error));
  } else {
    kind_ = kQdx;
    if (EndsWithIgnoringCase(s.PlaybackFile, ".sgy")) kind_ = kSegy;
    if (EndsWithIgnoringCase(s.PlaybackFile, ".xtf")) kind_ = kXtf;
    // Set before the XTF test, so that Refuse can replace it with 3.
    status.PlaybackStatus = 1;
    markBits_ = 0x0FFFFFFF;  // both marks pending for channel indexes 0 to 13
    // XTF files are written for other programs; nothing of them is played.
    if (kind_ == kXtf) Refuse("XTF files are not played back; only QDX and SEG-Y recordings play");
  }
  paceBase_ = platform::clock::TickCount();
  playedCount_ = 0;
  // Runs after a refusal as well: observers learn the name of the list entry either way.
  PostPlayedFileName();
  processor_.DiskCheck();
}

// State 0 makes further steps return at once, and status 3 stops Pace. The problem counter lets a
// reader notice a second refusal with the same text.
void StoragePlayback::Refuse(const std::string& why) {
  RecordingStatus& status = processor_.WorkingStatus();
  formatState_ = 0;
  status.PlaybackStatus = 3;
  diagnostic_ = why;
  std::string name = processor_.WorkingSettings().PlaybackFile;
  if (name.empty()) name = status.PlaybackFileName;
  status.PlaybackProblem = name + ": " + why;
  ++status.PlaybackProblemCount;
  processor_.DiskCheck();
}

std::uint64_t StoragePlayback::FileBytes() {
  // The size is measured into a local status, which leaves the published one alone.
  RecordingStatus probe;
  RefreshFileSize(probe);
  fileBytes_ = probe.PlaybackFileBytes;
  return fileBytes_;
}

void StoragePlayback::Close() {
  file_.reset();
  SonarMessageFree(held_);
  // Cleared so that neither the destructor nor a later step touches the freed message.
  held_ = nullptr;
}

void StoragePlayback::RefreshFileSize(RecordingStatus& status) const {
  if (!file_) return;
  // Measuring moves the file position to the end, so it is saved and restored; the next read goes
  // on where the last one stopped.
  const long here = std::ftell(file_.get());
  if (std::fseek(file_.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file_.get());
    if (size >= 0) status.PlaybackFileBytes = static_cast<std::uint64_t>(size);
  }
  std::fseek(file_.get(), here, SEEK_SET);
}

void StoragePlayback::PostPlayedFileName() {
  const StorageSettings& s = processor_.WorkingSettings();
  SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeBathy1047, 4, 0, 0, 256);
  h.sequence = static_cast<std::uint8_t>(s.PlayListIndex);
  std::array<std::uint8_t, 256> payload{};
  if (s.PlayListIndex >= 0 && s.PlayListIndex < StorageSettings::kPlaybackListSize) {
    const std::string& entry = s.PlaybackList[static_cast<std::size_t>(s.PlayListIndex)];
    // At most 255 of the 256 zeroed bytes are filled, so the name stays zero-terminated. An index
    // outside the list sends an empty name.
    std::memcpy(payload.data(), entry.data(), std::min<std::size_t>(entry.size(), 255));
  }
  Post(SonarMessageCreate(h, payload));
}

void StoragePlayback::Post(SonarMessage* message) {
  if (message == nullptr) return;
  MessageProcessor* hub = processor_.Hub();
  // The hub takes over the message when Post returns 0. In all other cases, no hub included, it is
  // freed here.
  if (hub == nullptr || hub->Post(message, MessageSourceRecording, 0) != 0) SonarMessageFree(message);
}

bool StoragePlayback::HubBusy(int fraction) const {
  MessageProcessor* hub = processor_.Hub();
  // Playback yields once the queue is fuller than the given fraction. With a size of 1000 and
  // fraction 4, 250 waiting messages are accepted and 251 are not.
  return hub != nullptr && hub->GetQueueCount() > hub->GetQueueSize() / fraction;
}

void StoragePlayback::Pace() {
  const StorageSettings& s = processor_.WorkingSettings();
  if (processor_.WorkingStatus().PlaybackStatus != 1 || s.PlaybackMode == kPaused || s.PlaybackSpeed <= 0) return;
  const std::uint32_t now = platform::clock::TickCount();
  if (now - paceBase_ > kStallMs) paceBase_ = now;  // a long stall drops the backlog
  // PlaybackSpeed is in messages per second: at 20, 250 ms give 20 * 250 / 1000 = 5. The product
  // is formed in 64 bits so that it cannot overflow.
  const std::uint64_t dueTotal = static_cast<std::uint64_t>(now - paceBase_) *
                                 static_cast<std::uint64_t>(s.PlaybackSpeed) / 1000;
  // Returning without moving paceBase_ lets fractions add up: at 20 per second, a call after 30 ms
  // finds 0 due, and one after 50 ms finds 1.
  if (dueTotal <= playedCount_) return;
  const std::uint64_t due = std::min<std::uint64_t>(dueTotal - playedCount_, kMaxMessagesPerRound);
  for (std::uint64_t i = 0; i < due; ++i) {
    ++playedCount_;
    if (Step() == 0) break;
  }
  // The account starts anew after a round, whether it ran full, was capped or broke off. Steps
  // that a busy hub prevented are not made up later in a burst.
  playedCount_ = 0;
  paceBase_ = now;
}

int StoragePlayback::Step() {
  switch (kind_) {
    case kQdx: return StepQdx();
    case kSegy: return StepSegy();
    default: return 0;
  }
}

void StoragePlayback::UpdatePosition() {
  if (!file_) return;
  const long here = std::ftell(file_.get());
  if (here >= 0) processor_.WorkingStatus().PlaybackPosition = static_cast<std::uint64_t>(here);
}

bool StoragePlayback::Read(void* buffer, std::size_t byteCount) {
  // A message without payload asks for 0 bytes; that must not count as the end of the file.
  if (byteCount == 0) return true;
  if (!file_) return false;
  // Success means the full count. A short read adds nothing to PlaybackPosition, so the position
  // of an empty file stays 0, which NothingPlayed relies on.
  if (std::fread(buffer, 1, byteCount, file_.get()) == byteCount) {
    processor_.WorkingStatus().PlaybackPosition += byteCount;
    return true;
  }
  // The end of the file (or a failed read) ends this file's playback.
  processor_.Store().Change([](StorageSettings& live) { live.PlaybackMode = kEndOfFile; });
  // The working copy must show kEndOfFile at once, because EndOfFile tests it in the same step.
  processor_.MutableWorkingSettings() = processor_.Store().GetSettings();
  file_.reset();
  return false;
}

// Keeps the books only and does not move in the file; callers that have not yet read past the
// bytes seek themselves.
void StoragePlayback::Skip(std::uint64_t bytes, const std::string& why) {
  skippedBytes_ += bytes;
  ++skippedRecords_;
  diagnostic_ = why + " at byte " + std::to_string(processor_.WorkingStatus().PlaybackPosition);
}

// Used when a QDX file ends inside a payload. Unlike EndOfFile it neither loops nor goes on to the
// next list entry, and SettingsChangeCheck keeps status 3 although the mode is now kEndOfFile.
void StoragePlayback::ReadError() {
  processor_.Services().DropPlaybackConfiguration();
  processor_.WorkingStatus().PlaybackStatus = 3;
  diagnostic_ = "recording ends inside a message at byte " +
                std::to_string(processor_.WorkingStatus().PlaybackPosition);
  file_.reset();
}

bool StoragePlayback::ReadSynchronisedHeader(std::uint8_t* header) {
  if (!Read(header, SonarMessageHeader::Size)) return false;
  if (LeRead16(std::span<const std::uint8_t>(header, 2), 0) == SonarMessageHeader::Marker) return true;
  // Garbage where a header should be: search for the next marker.
  std::uint64_t skipped = 0;
  while (true) {
    // Moves a header-sized window on by one byte, so a marker is found at whatever offset it
    // begins. After one stray byte, 5A 01 16, a single shift finds it with skipped at 1.
    std::memmove(header, header + 1, SonarMessageHeader::Size - 1);
    if (!Read(header + SonarMessageHeader::Size - 1, 1)) {
      Skip(skipped + SonarMessageHeader::Size - 1, "no message header found");
      return false;
    }
    ++skipped;
    if (header[0] == 0x01 && header[1] == 0x16) break;
  }
  Skip(skipped, "skipped " + std::to_string(skipped) + " bytes without a message header");
  return true;
}

int StoragePlayback::StepQdx() {
  // A held message must still go out after the file has ended, so a missing file alone does not
  // stop the step.
  if (formatState_ == 0 || (!file_ && held_ == nullptr)) return 0;
  if (HubBusy(4)) return 0;
  if (held_ != nullptr) {
    // Waiting by returning 0 keeps the hub's thread free; the unsigned difference stays right
    // across a wrap of the tick count.
    if (platform::clock::TickCount() - heldSince_ < kMatchNamesPauseMs) return 0;
    SonarMessage* message = held_;
    held_ = nullptr;
    Post(message);
    ++playedFromFile_;
    return 1;
  }
  std::uint8_t header[SonarMessageHeader::Size];
  // The first two bytes decide whether this is a QDX file at all, and a mismatch refuses it.
  // Garbage further on is searched through instead.
  if (formatState_ == -1) {
    if (!Read(header, 2)) return EndOfFile(true);
    if (LeRead16(std::span<const std::uint8_t>(header, 2), 0) != SonarMessageHeader::Marker) {
      Refuse("not a QDX recording: the file does not begin with a sonar message header");
      return 0;
    }
    formatState_ = 1;
    if (!Read(header + 2, SonarMessageHeader::Size - 2)) return EndOfFile(true);
  } else if (!ReadSynchronisedHeader(header)) {
    return EndOfFile(true);
  }
  SonarMessageHeader h;
  h.Read(std::span<const std::uint8_t>(header, SonarMessageHeader::Size));
  if (h.payloadBytes > kMaxPayloadBytes) {
    // Not a believable header: go on searching from just after its marker.
    std::fseek(file_.get(), -static_cast<long>(SonarMessageHeader::Size - 2), SEEK_CUR);
    // Read counted the whole header. Taking back all but 2 bytes matches the seek above and leaves
    // just the marker counted as skipped.
    processor_.WorkingStatus().PlaybackPosition -= SonarMessageHeader::Size - 2;
    Skip(2, "message of " + std::to_string(h.payloadBytes) + " payload bytes refused");
    return 0;
  }
  SonarMessage* message = SonarMessageAllocate(SonarMessageHeader::Size + h.payloadBytes);
  if (message == nullptr) {
    // The payload size is believable here, so stepping over it reaches the next header and the
    // framing holds.
    Skip(h.payloadBytes, "no memory for a message");
    std::fseek(file_.get(), static_cast<long>(h.payloadBytes), SEEK_CUR);
    return 0;
  }
  std::span<std::uint8_t> bytes = SonarMessageBytes(message);
  std::memcpy(bytes.data(), header, SonarMessageHeader::Size);
  if (!Read(bytes.data() + SonarMessageHeader::Size, h.payloadBytes)) {
    SonarMessageFree(message);
    ReadError();
    return 0;
  }
  UpdatePosition();
  const StorageSettings& s = processor_.WorkingSettings();
  StorageDataServices& services = processor_.Services();
  if (s.PlayListActive == 1 && s.MatchNames == 1) {
    // OnMessage of the recorder compares this stamp with the current list index and drops messages
    // from an earlier entry.
    h.sequence = static_cast<std::uint8_t>(s.PlayListIndex);
    SonarMessageSetHeader(message, h);
  }
  const std::span<std::uint8_t> payload = SonarMessagePayload(message);
  bool holdForPause = false;
  // Configuration, offsets and array data reach the services before the message is posted, so they
  // are already in force when observers see it.
  switch (h.messageType) {
    case MessageTypeSystemConfiguration:
      services.KeepPlaybackConfiguration(bytes);
      break;
    case MessageTypeSonarData:
    case MessageTypeSideScanData: {
      const bool full = h.messageType == MessageTypeSonarData;
      const std::size_t headerSize = full ? SonarDataHeader::Size : kSideScanHeaderSize;
      std::uint64_t count = 0;
      std::uint32_t size = 0;
      if (payload.size() >= headerSize) {
        if (full) {
          const std::uint16_t msb1 = LeRead16(payload, 16);
          // Bits 8 to 11 of the word at 16 extend the 16-bit count at 114: 0x0100 there and 500
          // here give 65536 + 500 = 66036 samples.
          count = ((msb1 & 0x0F00u) << 8) + LeRead16(payload, 114);
          size = BytesPerSample(LeRead16(payload, 34));
        } else {
          count = LeRead32(payload, 12);
          size = BytesPerSample(LeRead16(payload, 36));
        }
      }
      // Every ping the recorder wrote plays, however short; only one whose
      // header or samples lie beyond its payload is skipped.
      const char* unfit = payload.size() < headerSize ? "data message shorter than its data header"
                          : payload.size() < count * size + headerSize
                              ? "data message whose samples do not fit its payload"
                              : nullptr;
      // The message has been read in full, so dropping it costs no framing. The count is 64 bits
      // wide and the product cannot wrap: 1000 samples of format 1 need 4000 + 240 bytes.
      if (unfit != nullptr) {
        Skip(bytes.size(), unfit);
        SonarMessageFree(message);
        return 0;
      }
      // The flag falls with the first data message of the file, whether or not it is held, so at
      // most one message per file is delayed.
      if (firstMessage_) {
        holdForPause = s.MatchNames == 1;
        firstMessage_ = false;
      }
      break;
    }
    case kNavigationOffsets:
      // first<64>() requires at least 64 elements, hence the test; shorter records are still
      // posted below.
      if (payload.size() >= 64) services.ApplyPlayedOffsets(payload.first<64>());
      break;
    case MessageTypeArrayInformation:
      if (payload.size() >= 128) services.TakeArrayInformation(payload);
      break;
    case MessageTypeArrayCalibration:
      if (payload.size() >= 136) services.TakeArrayCalibration(bytes);
      break;
    default:
      break;
  }
  // Marks are set before the message may be held, since a held one is later posted as it is.
  ApplyMarks(message);
  if (holdForPause) {
    // The bathymetry program gets time to switch files; the hub keeps running meanwhile.
    held_ = message;
    heldSince_ = platform::clock::TickCount();
    // Returning 0 ends the round, so that no later message overtakes the held one.
    return 0;
  }
  Post(message);
  ++playedFromFile_;
  return 1;
}

void StoragePlayback::ApplyMarks(SonarMessage* message) {
  const StorageSettings& s = processor_.WorkingSettings();
  if (s.MarkFileStart == 0) return;
  const SonarMessageHeader h = SonarMessageGetHeader(message);
  if (h.messageType != MessageTypeSonarData && h.messageType != MessageTypeSideScanData) return;
  // The subsystem's channel offset gives each channel its own index; a subsystem without live
  // settings counts from 0.
  const int index = h.channel + processor_.Services().SubsystemChannelOffset(h.subsystem).value_or(0);
  if (index < 0 || index > 13) return;  // only 14 channels have mark bits
  // Each channel owns two bits of markBits_. Index 3 uses bits 6 and 7: lower is 0x40 and both is
  // 0xC0.
  const std::uint32_t lower = 1u << (2 * index);
  const std::uint32_t both = 3u << (2 * index);
  if ((markBits_ & both) == 0) return;
  std::span<std::uint8_t> payload = SonarMessagePayload(message);
  if (h.messageType == MessageTypeSonarData && payload.size() >= SonarDataHeader::Size) {
    LeWrite16(payload, 184, 0xFFFF);
    // Sets the top four bits and leaves bits 8 to 11, which hold part of the sample count.
    LeWrite16(payload, 16, static_cast<std::uint16_t>(LeRead16(payload, 16) | 0xF000));
  } else if (h.messageType == MessageTypeSideScanData && payload.size() >= kSideScanHeaderSize) {
    LeWrite16(payload, 34, 0);
  }
  // The first marked message clears the lower bit, the second the other one. The pair goes 11, 10,
  // 00, so two messages per channel are marked after each open.
  markBits_ &= (markBits_ & lower) != 0 ? ~lower : ~both;
}

// Called after a failed Read. It returns 0 on all paths, so the current round ends even when
// another file has just been opened.
int StoragePlayback::EndOfFile(bool qdx) {
  StorageSettings& s = processor_.MutableWorkingSettings();
  if (s.PlaybackMode != kEndOfFile) return 0;
  StorageSettingsStore& store = processor_.Store();
  RecordingStatus& status = processor_.WorkingStatus();
  processor_.Services().DropPlaybackConfiguration();
  if (playedFromFile_ == 0) {
    NothingPlayed();
    // A single file that held nothing is refused; a list goes on with its next file.
    if (s.PlayListActive == 0) {
      if (qdx) processor_.Services().ResetNavigationOffsets();
      return 0;
    }
  }
  if (s.PlayListActive == 0) {
    if (s.LoopPlayback == 0) {
      status.PlaybackStatus = 2;
    } else {
      // Open does nothing unless the mode is kPlay, so the mode is set first, in the working copy
      // and in the store.
      s.PlaybackMode = kPlay;
      store.SetSettings(s);
      Open();
      firstMessage_ = qdx;
    }
  } else {
    // Starts from the store's current settings, so an edited list counts. Since s is the working
    // copy itself, Open sees the new file name, and SettingsChangeCheck later finds no changed
    // name that would reopen it.
    s = store.GetSettings();
    ++s.PlayListIndex;
    if (s.PlayListIndex < StorageSettings::kPlaybackListSize &&
        !s.PlaybackList[static_cast<std::size_t>(s.PlayListIndex)].empty()) {
      s.PlaybackFile = s.PlaybackList[static_cast<std::size_t>(s.PlayListIndex)];
      s.PlaybackMode = kPlay;
      s.PlaybackActive = 1;
      store.SetSettings(s);
      Open();
      firstMessage_ = qdx;
    } else {
      // The list ends at its first empty entry or at its full size: with entries 0 and 1 filled,
      // index 2 finishes playback.
      status.PlaybackStatus = 2;
    }
    store.SetSettings(s);
  }
  // After a loop or a next file the mode is kPlay, and the offsets read from the recordings stay
  // in force.
  if (qdx && (s.PlaybackMode == kEndOfFile || s.PlaybackMode == kPlaybackStopped))
    processor_.Services().ResetNavigationOffsets();
  return 0;
}

void StoragePlayback::NothingPlayed() {
  const std::uint64_t read = processor_.WorkingStatus().PlaybackPosition;
  if (read == 0) {
    Refuse("the file is empty");
  } else if (kind_ == kSegy) {
    Refuse("the file holds no traces after its SEG-Y headers");
  } else {
    Refuse("the file holds no sonar messages");
  }
}

bool StoragePlayback::SegyHeadersAt(std::uint64_t offset, bool cardCheck, std::string& why) {
  std::FILE* f = file_.get();
  // Reads the file directly and not through Read, because running short at a trial offset must not
  // end the playback.
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fread(textHeader_.data(), 1, textHeader_.size(), f) != textHeader_.size() ||
      std::fread(binaryHeader_.data(), 1, binaryHeader_.size(), f) != binaryHeader_.size()) {
    why = "the file ends inside its SEG-Y headers";
    return false;
  }
  UpdatePosition();
  // Byte 3120 is 39 * 80, the start of card 40. During the search it must be a 'C' in either
  // encoding, which weeds out chance finds of the label.
  if (cardCheck && textHeader_[3120] != EbcdicC() && textHeader_[3120] != 'C') {
    why = "a SEG-Y textual header without its last card";
    return false;
  }
  std::optional<SegyFileLayout> layout = ReadSegyBinaryHeader(binaryHeader_, why);
  if (!layout) return false;
  segyLayout_ = *layout;
  return true;
}

int StoragePlayback::SegyFileStart() {
  // Most writers put the textual header at the file's start, and not every
  // one begins it with "C 1" ("C01", blank or zero cards are common): a
  // believable binary header behind it is what makes a SEG-Y file.
  if (!segySearching_) {
    const std::uint64_t size = FileBytes();
    if (size == 0) {
      Refuse("the file is empty");
      return 0;
    }
    if (size < textHeader_.size() + binaryHeader_.size()) {
      Refuse("too short for a SEG-Y file (" + std::to_string(size) + " bytes, the headers alone take 3600)");
      return 0;
    }
    std::string why;
    if (SegyHeadersAt(0, false, why)) return AcceptSegyHeaders();
    // Kept for the final refusal: the reason offset 0 failed tells more than a search that found
    // nothing.
    segyStartProblem_ = why;
    segySearching_ = true;
    segySearchFrom_ = 1;
    return 0;
  }
  return SegySearchStep();
}

int StoragePlayback::SegySearchStep() {
  // A block a step: a large file without a header holds the hub for one
  // block's read at a time, never for the whole search.
  constexpr std::size_t kBlock = 1 << 20;
  const std::uint64_t size = fileBytes_;
  const std::uint64_t headers = textHeader_.size() + binaryHeader_.size();
  // Headers must fit behind the start offset. With 10000 bytes the last possible start is 6400;
  // the search then stands at 6401, and 6401 + 3600 exceeds the size.
  if (segySearchFrom_ + headers > size) {
    Refuse("not a SEG-Y file: " + segyStartProblem_ + ", and no textual header (\"C 1\") is followed by one");
    return 0;
  }
  // The label is 3 bytes long, so the last block reaches 3 bytes past the last possible start:
  // 10000 - 3600 + 3 = 6403.
  const std::uint64_t end = std::min<std::uint64_t>(size - headers + 3, segySearchFrom_ + kBlock);
  searchBlock_.resize(static_cast<std::size_t>(end - segySearchFrom_));
  std::FILE* f = file_.get();
  if (std::fseek(f, static_cast<long>(segySearchFrom_), SEEK_SET) != 0 ||
      std::fread(searchBlock_.data(), 1, searchBlock_.size(), f) != searchBlock_.size()) {
    Refuse("the file cannot be read while searching for a SEG-Y header");
    return 0;
  }
  const std::uint8_t c = EbcdicC();
  for (std::size_t i = 0; i + 3 <= searchBlock_.size(); ++i) {
    const std::uint8_t* b = searchBlock_.data() + i;
    // The EBCDIC codes of "C 1"; the line below looks for the same label in ASCII.
    const bool ebcdic = b[0] == c && b[1] == 0x40 && b[2] == 0xF1;
    const bool ascii = b[0] == 'C' && b[1] == ' ' && b[2] == '1';
    if (!ebcdic && !ascii) continue;
    const std::uint64_t at = segySearchFrom_ + i;
    std::string why;
    // A failed trial moves the file position, which does no harm: the block is in memory and the
    // next step seeks anew.
    if (at + headers <= size && SegyHeadersAt(at, true, why)) {
      Skip(at, "bytes before a SEG-Y textual header");
      return AcceptSegyHeaders();
    }
  }
  // The last two bytes may begin a label that the next block completes.
  segySearchFrom_ = end - 2;
  processor_.WorkingStatus().PlaybackPosition = segySearchFrom_;
  return 0;
}

int StoragePlayback::AcceptSegyHeaders() {
  segySearching_ = false;
  // Cards in EBCDIC begin with its 'C'; the checks below read them as ASCII.
  std::array<std::uint8_t, 3200> cards = textHeader_;
  // Only the copy is converted; textHeader_ keeps the file's own encoding, which the comparison
  // with its card 4 below needs.
  if (cards[0] == EbcdicC() || cards[37 * 80] == EbcdicC()) EbcdicToAscii(cards.data(), cards.data(), cards.size());
  // Files of the other writer store three trace header fields little-endian.
  std::array<std::uint8_t, 16> lask{};
  std::memcpy(lask.data(), "Lask      ", 10);
  // Card 4 starts at byte 240. The name is put into that card's encoding before it is compared at
  // column 39.
  if (textHeader_[240] == EbcdicC()) AsciiToEbcdic(lask.data(), lask.data(), 10);
  segyOtherWriter_ = std::memcmp(textHeader_.data() + 240 + 38, lask.data(), 10) == 0;
  segyOwnFile_ = std::memcmp(cards.data() + 37 * 80, "C38 NERIVADE", 12) == 0;
  const SegyFileLayout& l = segyLayout_;
  segySampleCode_ = l.sampleFormat;
  segySampleSize_ = l.sampleBytes;
  if (!l.bigEndian) {
    Refuse("a little-endian SEG-Y file; only big-endian SEG-Y files are played");
    return 0;
  }
  if (!SegyDecodesFormat(l.sampleFormat)) {
    Refuse(SegyFormatName(l.sampleFormat) + " cannot be played; formats 1, 2, 3, 5 and 8 play");
    return 0;
  }
  if (l.extendedTextHeaders < 0) {
    Refuse("a variable number of extended textual headers (-1) cannot be played");
    return 0;
  }
  if (l.extendedTextHeaders > 0) {
    const std::uint64_t skip = 3200ull * static_cast<std::uint64_t>(l.extendedTextHeaders);
    const std::uint64_t here = processor_.WorkingStatus().PlaybackPosition;
    // Seeking past the end of a file can succeed, so the size has to be compared as well. Two
    // extended headers take 6400 bytes.
    if (here + skip > FileBytes() || std::fseek(file_.get(), static_cast<long>(skip), SEEK_CUR) != 0) {
      Refuse("the binary header counts " + std::to_string(l.extendedTextHeaders) +
             " extended textual headers, more than the file holds");
      return 0;
    }
    UpdatePosition();
  }
  formatState_ = 1;
  // With 1 the caller goes straight on to the first trace in the same step.
  return 1;
}

int StoragePlayback::StepSegy() {
  if (formatState_ == 0 || !file_) return 0;
  if (HubBusy(16)) return 0;
  if (formatState_ == -1 && SegyFileStart() == 0) return 0;
  if (!Read(traceHeader_.data(), traceHeader_.size())) return EndOfFile(false);
  const SegyFileLayout& layout = segyLayout_;
  const SegyFields raw(traceHeader_.data(), true);  // read before the swap below
  const std::uint64_t here = processor_.WorkingStatus().PlaybackPosition;
  // The size is measured again only when a trace seems to run past it: a
  // file still being written grows.
  auto left = [&](std::uint64_t size) { return size > here ? size - here : 0; };
  std::string problem = SegyTraceProblem(raw, layout, left(fileBytes_));
  if (!problem.empty()) problem = SegyTraceProblem(raw, layout, left(FileBytes()));
  if (!problem.empty()) {
    // A header that lies loses the framing: what follows it would be garbage.
    Refuse(problem + " (trace header at byte " + std::to_string(here - traceHeader_.size()) + ")");
    return 0;
  }
  // These values are taken in file order; after the swap below the same bytes would read
  // differently.
  const std::int32_t n = SegyTraceSampleCount(raw, layout);
  const std::int32_t weighting = raw.I16(168);  // outside the swapped fields
  const std::int16_t timeScalar = raw.I16(214);
  const std::int16_t elevationScalar = raw.I16(68);
  const std::int32_t standardDepth = raw.I32(48);
  const std::int32_t channel = SegyTraceChannel(raw);
  // From here on the header is read with the little-endian functions. For the other writer's files
  // its own little-endian fields stay as they are.
  SwapTraceHeader(traceHeader_.data(), segyOtherWriter_);
  const std::span<const std::uint8_t> t(traceHeader_);
  // One more than SegyMaxSamples.
  if (n == 32767) {
    // Keep the framing: the samples of a refused trace are stepped over.
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(segySampleSize_);
    Skip(bytes, "SEG-Y trace of " + std::to_string(n) + " samples refused");
    if (std::fseek(file_.get(), static_cast<long>(bytes), SEEK_CUR) == 0)
      processor_.WorkingStatus().PlaybackPosition += bytes;
    return 0;
  }
  // All formats are decoded to 4-byte floats, whatever their size in the file: 1000 samples make
  // 240 + 4000 bytes.
  const std::uint32_t payloadBytes = SonarDataHeader::Size + 4u * static_cast<std::uint32_t>(n);
  const StorageSettings& s = processor_.WorkingSettings();
  SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeSonarData, CommandTypeReply, 0,
                                                  static_cast<std::uint8_t>(channel), payloadBytes);
  h.sequence = static_cast<std::uint8_t>(s.PlayListIndex);

  const double metres = SegyMetresPerUnit(layout);
  SonarDataHeader d;
  d.ChannelNumber = channel;
  d.PingNumber = LeRead32(t, 8);
  d.CoordUnits = LeReadI16(t, 88);
  d.TraceIDCode = 1;
  d.DataFormat = 8;
  d.KP = LeReadFloat(t, 236);
  const std::uint32_t intervalNs = SegyIntervalNs(LeRead16(t, 116), layout);
  d.SampleIntervalInNS = intervalNs;
  // An interval of 0 would divide by zero; StartDepth then keeps its default. Otherwise 10 ms at
  // 40000 ns give (10000000 + 20000) / 40000 = 250.5, cut to 250, and negative delays become 0.
  if (intervalNs != 0) {
    const double delayMs = SegyDelayMs(LeReadI16(t, 108), timeScalar);
    // Adding half an interval rounds the division to the nearest sample.
    d.StartDepth = static_cast<std::int32_t>(
        std::clamp(std::floor((delayMs * 1000000.0 + intervalNs / 2.0) / intervalNs), 0.0, 2147483647.0));
  }
  // Clamps first, as converting a double beyond the range of the integer is undefined. The cast
  // cuts toward zero, so callers that want rounding round before.
  auto toInt = [](double v) {
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  if (segyOwnFile_ || segyOtherWriter_) {
    // This recorder's layout: the low half little-endian, the high half big-endian.
    d.DepthmM = LeReadI32(t, 48);
  } else {
    // The published layout: one big-endian number, scaled, in the file's unit.
    const double scale = elevationScalar > 0 ? elevationScalar : elevationScalar < 0 ? 1.0 / -elevationScalar : 1.0;
    // A depth of 125 with scalar -10 in a file in metres is 12.5 m and becomes 12500.
    d.DepthmM = toInt(std::round(standardDepth * scale * metres * 1000.0));
  }
  // A positive scalar multiplies, a negative one divides and 0 changes nothing: 12345 with -100
  // gives 123.45.
  const std::int32_t scalar = LeReadI16(t, 70);
  auto scaled = [scalar](std::int32_t v) -> double {
    if (scalar > 0) return static_cast<double>(v) * scalar;
    if (scalar < 0) return static_cast<double>(v) / -scalar;
    return v;
  };
  // Lengths in feet become metres; seconds of arc stay as they are.
  const double unit = d.CoordUnits == 1 ? metres : 1.0;
  const double x = scaled(LeReadI32(t, 80)) * unit;
  const double y = scaled(LeReadI32(t, 84)) * unit;
  if (d.CoordUnits == 2) {
    d.SourceCoordX = toInt(x);
    d.SourceCoordY = toInt(y);
    // Seconds of arc become ten-thousandths of a minute: 3600 seconds give 600000, which is 60
    // minutes.
    d.GroupCoordX = toInt(x * 10000.0 / 60.0);
    d.GroupCoordY = toInt(y * 10000.0 / 60.0);
  } else if (d.CoordUnits == 1) {
    d.SourceCoordX = toInt(std::round(x));
    d.SourceCoordY = toInt(std::round(y));
    // Millimetres must fit 32 bits: 2100000 m give 2100000000, just below the limit of 2147483647.
    // Beyond that both coordinates switch to decimetres under unit 3, as they share one unit
    // field.
    if (x > -2100001.0 && x < 2100001.0 && y > -2100001.0 && y < 2100001.0) {
      d.GroupCoordX = toInt(std::round(x * 1000.0));
      d.GroupCoordY = toInt(std::round(y * 1000.0));
    } else {
      d.CoordUnits = 3;
      d.GroupCoordX = toInt(std::round(x * 10.0));
      d.GroupCoordY = toInt(std::round(y * 10.0));
    }
  }
  d.Samples = static_cast<std::uint16_t>(n);
  d.StartFreq10Hz = static_cast<std::uint16_t>(LeReadI16(t, 126) / 10);
  d.EndFreq10Hz = static_cast<std::uint16_t>(LeReadI16(t, 128) / 10);
  d.SweepLengthMS = LeRead16(t, 130);
  d.MarkNumber = LeRead16(t, 232);
  // The low four bits of byte 234 become the top four bits of MSB1: 3 gives 0x3000. The sample
  // count bits stay 0, since n fits Samples alone.
  d.MSB1 = static_cast<std::uint16_t>(traceHeader_[234] << 12);
  d.Year = LeRead16(t, 156);
  d.Day = LeRead16(t, 158);
  d.Hour = LeRead16(t, 160);
  d.Minute = LeRead16(t, 162);
  d.Second = LeRead16(t, 164);
  d.WeightingFactor = static_cast<std::int16_t>(weighting);
  d.TimeBasis = 2;

  const std::size_t rawBytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(segySampleSize_);
  rawSamples_.resize(rawBytes);
  if (!Read(rawSamples_.data(), rawBytes)) {
    // A trace cut short is treated as the normal end of the file, so a loop or list goes on,
    // unlike a QDX file that ends inside a message.
    Skip(rawBytes, "SEG-Y trace cut short by the end of the file");
    return EndOfFile(false);
  }
  UpdatePosition();
  SonarMessage* message = SonarMessageAllocate(SonarMessageHeader::Size + payloadBytes);
  if (message == nullptr) {
    // The samples have already been read, so the next step begins at the next trace header.
    Skip(rawBytes, "no memory for a trace");
    return 0;
  }
  SonarMessageSetHeader(message, h);
  std::span<std::uint8_t> payload = SonarMessagePayload(message);
  d.Write(payload);
  values_.resize(static_cast<std::size_t>(n));
  DecodeSegySamples(layout, rawSamples_.data(), values_.size(), values_.data());
  std::memcpy(payload.data() + SonarDataHeader::Size, values_.data(), values_.size() * sizeof(float));
  // Has to follow the writing of the data header, which would overwrite the marks.
  ApplyMarks(message);
  Post(message);
  ++playedFromFile_;
  return 1;
}

}  // namespace nerivade
