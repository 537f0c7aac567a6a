/*
 * Connects the worker modules to one another by forwarding their interface calls to whatever holds
 * the data: the objects passed to the constructor, process-wide singletons reached through
 * Instance(), or modules attached later. Reads mostly copy a settings block and pick fields from
 * it, while writes store a value or change a block under its lock and mark or count the change.
 * The storage, navigation and event-mark pointers start out null, so calls that depend on them
 * drop their data or return a neutral value until they are set. Outgoing messages travel as
 * allocated blocks, and who frees a block depends on the outcome of the post.
 */
#include "nerivade/ModuleServices.h"

#include <algorithm>

#include "bathymetry/BathyParameterStore.h"
#include "bathymetry/BathyStatusMailbox.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/MessageProcessor.h"
#include "core/NetworkLinks.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "core/TimeSyncStatistics.h"
#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "navigation/NavigationInput.h"
#include "navigation/NavigationRecord.h"
#include "recording/CoverageMapperLink.h"
#include "recording/EventMarkInput.h"
#include "recording/ImageCaptureHandler.h"
#include "recording/PrintManager.h"
#include "recording/PrinterMessage.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageSettingsStore.h"
#include "recording/TopsideServer.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"

namespace nerivade {

namespace {

std::vector<std::uint8_t> HeaderBytes(const SonarDataHeader& header)
{
    // Sized before the call, because Write fills existing storage and is handed no length of its
    // own.
    std::vector<std::uint8_t> bytes(SonarDataHeader::Size);
    header.Write(bytes);
    return bytes;
}

// The offsets of the navigation settings block as their start record carries them.
std::array<std::uint8_t, 64> OffsetBytes(const std::array<float, 16>& offsets)
{
    // Sixteen floats of four bytes fill the array exactly: offset 0 lands in bytes 0 to 3 and
    // offset 15 in bytes 60 to 63. ApplyPlayedOffsets reads the same layout back.
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t i = 0; i < offsets.size(); ++i)
        LeWriteFloat(bytes, 4 * i, offsets[i]);
    return bytes;
}

std::span<const std::uint8_t> Samples(const std::uint8_t* data, int bytes)
{
    // The sign is tested before the cast, since a count of -1 turned into size_t would describe an
    // enormous span. A null pointer or a count of zero or less becomes an empty span, so the
    // writers below need no checks of their own.
    return data && bytes > 0 ? std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes))
                             : std::span<const std::uint8_t>();
}

}  // namespace

ModuleServices::ModuleServices(ApplicationState& state, ApplicationModules& modules, NetworkLinks& links,
                               GeneralSettings& general, SystemConfiguration& configuration,
                               DisplayParameterStore& display)
    : state_(state), modules_(modules), links_(links), general_(general), configuration_(configuration),
      display_(display)
{
}

int ModuleServices::SystemType() const { return state_.SystemType.load(); }

float ModuleServices::WaterSoundSpeed() const { return general_.GetWaterSoundSpeed(); }

bool ModuleServices::WorkersRunning() const { return modules_.GetRunningCounter() != 0; }

int ModuleServices::PlaybackStatus() const { return StorageSettingsStore::Instance().GetFileStatus().PlaybackStatus; }

// Both run for every display line: they read the one field they need.
int ModuleServices::RecordMode() const
{
    // Read hands the settings to the callback instead of returning a copy of the whole block, so
    // the result leaves through a captured local.
    int mode = 0;
    StorageSettingsStore::Instance().Read([&mode](const StorageSettings& s) { mode = s.RecordMode; });
    return mode;
}

bool ModuleServices::SlotEnabled(int slot) const
{
    // The range is tested first because the slot indexes SlotEnable directly; an unknown slot
    // counts as disabled.
    if (slot < 0 || slot >= kRecordSlotCount)
        return false;
    bool enabled = false;
    StorageSettingsStore::Instance().Read(
        [&enabled, slot](const StorageSettings& s) { enabled = s.SlotEnable[static_cast<std::size_t>(slot)] != 0; });
    return enabled;
}

bool ModuleServices::GetLiveSubsystem(int index, LiveSubsystem& out) const
{
    SonarIF& sonar = SonarIF::Instance();
    // Two upper limits apply: the size of the settings table and the number of sonars reported at
    // the moment. On false, out is left exactly as the caller passed it, including its present
    // flag.
    if (index < 0 || index >= SubsystemSettings::Slots || index >= sonar.GetNumSonars())
        return false;
    // One copy supplies all the fields below, so they come from a single GetSettings call rather
    // than from several that a change could fall between.
    const SubsystemSettings s = sonar.GetSettings(index);
    out.present = true;
    out.SubSystem = s.SubSystem;
    out.ChannelOffset = s.SubsystemChannelOffset;
    out.installed = s.Installed != 0;
    out.SonarOn = static_cast<std::uint32_t>(s.SonarOn);
    out.ADCDelay = s.ADCDelay;
    out.ADCDepth = s.ADCDepth;
    out.RangeOrRate = s.RangeOrRate;
    out.PingRate = s.PingRate;
    out.DataType = s.DataType;
    out.CouplingSystem = s.CouplingSystem;
    out.couplingDecimator = s.couplingDecimator;
    out.CouplingDelay = s.CouplingDelay;
    out.Trigger = s.Trigger;
    out.OverallPulsePower = s.OverallPulsePower;
    // The bound is the length of out.PulsePower, yet the index also runs through ADCGain and both
    // source arrays, so all four must have at least that many elements.
    for (std::size_t i = 0; i < out.PulsePower.size(); ++i) {
        out.PulsePower[i] = s.PulsePower[i];
        out.ADCGain[i] = s.ADCGain[i];
    }
    out.Pulse = s.Pulse;
    return true;
}

bool ModuleServices::Verified() const { return state_.verified.load() != 0; }
void ModuleServices::SetVerified() { state_.verified = 1; }
void ModuleServices::ClearSystemChecked() { state_.systemChecked = 0; }
int ModuleServices::DisplaySplitChoice() const { return state_.SideScanOnMask.load(); }
void ModuleServices::SetDisplaySplitChoice(int mask) { state_.SideScanOnMask = mask; }
void ModuleServices::SetRestartRequired() { state_.exitRequest = 1; }

bool ModuleServices::PostToDataHub(std::vector<std::uint8_t>& message, int source)
{
    // Anything shorter than a message header is refused before a block is allocated.
    if (message.size() < SonarMessageHeader::Size)
        return false;
    SonarMessage* block = SonarMessageAllocate(message.size());
    if (!block)
        return false;
    std::span<std::uint8_t> bytes = SonarMessageBytes(block);
    // The bytes are copied, not moved, so the caller's vector is unchanged whether or not the post
    // succeeds.
    std::copy(message.begin(), message.end(), bytes.begin());
    // Post returns 0 when the hub accepts the block, and from then on it must not be touched here.
    // On any other result the block still belongs to this method and has to be freed, or it would
    // leak.
    if (links_.DataHub().Post(block, source, 0) != 0) {
        SonarMessageFree(block);
        return false;
    }
    return true;
}

int ModuleServices::TimeSetAllowed() const { return TimeSyncStatistics::Instance().IsTimeSetAllowed() ? 1 : 0; }

void ModuleServices::SetTimeSetAllowed(int allowed) { TimeSyncStatistics::Instance().SetTimeSetAllowed(allowed != 0); }

void ModuleServices::WriteXtfSingleLine(const SonarDataHeader& header, const std::uint8_t* samples, int bytes)
{
    // Lines that arrive before SetStorage has supplied the recording engine are dropped without
    // notice.
    if (storage_)
        storage_->StorageWriteXtfSingleLine(HeaderBytes(header), Samples(samples, bytes));
}

void ModuleServices::WriteXtfDualLine(const SonarDataHeader& h0, const std::uint8_t* s0, int b0,
                                      const SonarDataHeader& h1, const std::uint8_t* s1, int b1)
{
    // Each side keeps its own header and byte count, so one side can be empty while the other
    // carries samples.
    if (storage_)
        storage_->StorageWriteXtfDualLine(HeaderBytes(h0), Samples(s0, b0), HeaderBytes(h1), Samples(s1, b1));
}

void ModuleServices::WriteXtfProcessedLine(const SonarDataHeader& header, const std::uint8_t* bytes, int count)
{
    if (!storage_)
        return;
    // The processed line is one display byte per sample; the file keeps floats.
    std::span<const std::uint8_t> in = Samples(bytes, count);
    // Each byte is widened to a float of the same value with no scaling: 200 becomes 200.0. A null
    // pointer or a zero count gives an empty vector, and the line is still written with its
    // header.
    std::vector<float> samples(in.begin(), in.end());
    storage_->StorageWriteXtfProcessedLine(HeaderBytes(header), samples);
}

bool ModuleServices::PrintSettings(int& type, int& replication) const
{
    PrintManager& printer = PrintManager::Instance();
    // While the print manager is not started, both output arguments keep the values the caller
    // gave them.
    if (!printer.IsStarted())
        return false;
    const PrinterParameters p = printer.GetParameters();
    type = p.Type;
    replication = p.Replication;
    return true;
}

bool ModuleServices::PostPrint(std::unique_ptr<DisplayMessage>& first, std::unique_ptr<DisplayMessage>& second,
                               bool blocking)
{
    // The first line is required and the second may be null. Returning here leaves both pointers
    // with the caller.
    if (!first)
        return false;
    // Both lines are handed over before the post is tried, so a caller must not count on still
    // holding them when the result is false.
    auto message = std::make_unique<PrinterMessage>(std::move(first), std::move(second));
    return PrintManager::Instance().PostMessage(std::move(message), blocking) == 0;
}

void ModuleServices::PrinterOff()
{
    PrintManager& printer = PrintManager::Instance();
    // The lock lasts as long as this named object, to the end of the method, so the switch and the
    // change mark are set under one hold. Without the name it would be released at once.
    auto hold = printer.LockParameters();
    printer.Parameters().PrinterOn = 0;
    printer.Parameters().MarkOutputChanged();
}

// Capture channels 0 to 2 are the handler's channels of the same number.
int ModuleServices::CaptureReplication(int captureChannel) const
{
    if (captureChannel < 0 || captureChannel >= ImageCaptureHandler::kChannels)
        return 1;
    // A stored replication of 0 or less is raised to 1, while 3 stays 3, so callers get at least
    // one copy of a line. Unknown channels answer 1 above for the same reason.
    return std::max(1, ImageCaptureHandler::Instance().GetParameters(captureChannel).Replication);
}

bool ModuleServices::PostCapture(int captureChannel, std::unique_ptr<DisplayMessage>& first,
                                 std::unique_ptr<DisplayMessage>& second)
{
    // These tests come before the moves, so a missing first line or a bad channel leaves both
    // lines with the caller.
    if (!first || captureChannel < 0 || captureChannel >= ImageCaptureHandler::kChannels)
        return false;
    auto message = std::make_unique<PrinterMessage>(std::move(first), std::move(second));
    // Captures are posted with the blocking argument fixed to true, unlike PostPrint, where the
    // caller chooses.
    return ImageCaptureHandler::Instance().PostLine(std::move(message), true) == 0;
}

void ModuleServices::CaptureOff(int captureChannel)
{
    if (captureChannel < 0 || captureChannel >= ImageCaptureHandler::kChannels)
        return;
    ImageCaptureHandler& capture = ImageCaptureHandler::Instance();
    // Held until the method returns, so PrinterOff's rule applies here too: the cleared switch and
    // its change mark belong under the same lock.
    auto hold = capture.LockParameters();
    capture.Parameters(captureChannel).PrinterOn = 0;
    capture.Parameters(captureChannel).MarkOutputChanged();
}

void ModuleServices::PostCoverageRecord(std::vector<std::uint8_t> record)
{
    SonarMessageHeader header;
    if (!header.Read(record))
        return;
    // Taken only after the header has been read, because subspan requires the record to be at
    // least as long as the offset. SonarMessageCreate receives header and payload separately.
    const std::span<const std::uint8_t> payload =
        std::span<const std::uint8_t>(record).subspan(SonarMessageHeader::Size);
    // A null result means no block was made, and the record is dropped.
    if (SonarMessage* message = SonarMessageCreate(header, payload))
        CoverageMapperLinkPost(message);  // frees it when refused
}

NavigationOffsets ModuleServices::GetOffsets() const
{
    // The word struct is needed: inside this class the plain name NavigationOffsets finds the
    // member function that returns the 64 raw bytes, which hides the type.
    struct NavigationOffsets n;
    if (!navigation_)
        return n;
    // A single copy keeps the five offsets consistent with one another. Without a navigation
    // module the default-constructed offsets are returned above.
    const std::array<float, 16> o = navigation_->GetSettings().offsets;
    n.headingOffset = o[OffsetHeading];
    n.alongOffset = o[OffsetAft];
    n.acrossOffset = o[OffsetStarboard];
    n.fixedLatitudeOffset = o[OffsetLat];
    n.fixedLongitudeOffset = o[OffsetLon];
    return n;
}

bool ModuleServices::GetSubsystem(int index, int& subSystem, int& channelOffset) const
{
    SonarIF& sonar = SonarIF::Instance();
    // Same limits as GetLiveSubsystem, and again the outputs stay untouched on false.
    if (index < 0 || index >= SubsystemSettings::Slots || index >= sonar.GetNumSonars())
        return false;
    const SubsystemSettings s = sonar.GetSettings(index);
    subSystem = s.SubSystem;
    channelOffset = s.SubsystemChannelOffset;
    return true;
}

int ModuleServices::PallantPort() const { return general_.PallantPort; }
float ModuleServices::CableOut() const { return general_.CurrentCableOut.load(); }
void ModuleServices::SetCableOut(float metres) { general_.CurrentCableOut.store(metres); }
void ModuleServices::SetCableSpeed(float speed) { general_.CurrentCableSpeed.store(speed); }

CableCounterConfiguration ModuleServices::CableCounterSettings() const
{
    CableCounterConfiguration c;
    c.port = general_.CableCounterPort;
    c.baud = general_.CableCounterBaud;
    c.parser = general_.CableCounterParser;
    return c;
}

namespace {

// Works for any sentence type with a receipt stamp and a time. Day, month, year and dateValid keep
// their defaults, and TimeSources fills them in for the sentences that carry a date.
template <class Sentence>
GpsTimeSources::Source TimeSource(const Sentence& s)
{
    GpsTimeSources::Source out;
    out.stamp = s.receipt;
    out.hour = s.time.hour;
    out.minute = s.time.minute;
    out.seconds = s.time.second;
    return out;
}

// The eight time-bearing sentences of a record in the clock keeping's order:
// ZDA, RMC, GLL, GGA, the time-only sentence, QVC, GXY, GGU.
GpsTimeSources TimeSources(const SensorBlock& b)
{
    GpsTimeSources port;
    // The index is the only thing that tells the clock keeping which sentence a source came from,
    // so the positions must not be rearranged.
    auto& s = port.sources;
    s[0] = TimeSource(b.zda);
    s[0].day = b.zda.day;
    s[0].month = b.zda.month;
    s[0].year = b.zda.year;
    s[1] = TimeSource(b.rmc);
    s[1].day = b.rmc.day;
    s[1].month = b.rmc.month;
    // A record year of 2031 is passed on as 31. The ZDA and QVC years go through unchanged.
    s[1].year = b.rmc.year - 2000;  // the clock keeping takes the sentence's two digits
    s[2] = TimeSource(b.gll);
    s[3] = TimeSource(b.gga);
    s[4] = TimeSource(b.time);
    s[5] = TimeSource(b.qvc);
    s[5].day = b.qvc.day;
    s[5].month = b.qvc.month;
    s[5].year = b.qvc.year;
    // QVC is the one source whose dateValid is set here; a zero day, month or year marks the whole
    // date as unusable while its time is still passed on.
    s[5].dateValid = b.qvc.day != 0 && b.qvc.month != 0 && b.qvc.year != 0;
    s[6] = TimeSource(b.gxy);
    s[7] = TimeSource(b.ggu);
    return port;
}

}  // namespace

void ModuleServices::CheckGpsTime(bool fromLocalSerial, const NavigationRecord& record,
                                  std::span<const std::uint8_t> payload)
{
    // Eight bytes are needed: four for the seconds at offset 0 and four for the milliseconds at
    // offset 4. A shorter payload has no reception time to compare with, so the clock is not
    // checked.
    if (payload.size() < 8)
        return;
    // The sentence's message carries the time it was received.
    TimeValue reception;
    reception.seconds = LeReadI32(payload, 0);
    reception.milliseconds = static_cast<std::int32_t>(LeRead32(payload, 4));
    TimeSyncStatistics::Instance().CheckGpsTime(fromLocalSerial, TimeSources(record.SensorBlock()), reception);
}

NavigationInstallation ModuleServices::Installation() const
{
    NavigationInstallation n;
    n.markNumber = general_.MarkNumber;
    n.timeSyncSource = general_.TimeSyncSource;
    n.speedOverride = general_.SpeedOverride;
    n.manualSpeed = general_.ManualSpeed;
    n.altitudeOverride = general_.AltitudeOverride;
    n.manualBottom = general_.ManualBottom;
    n.depthSource = general_.DepthSource;
    n.manualDepth = general_.ManualDepth;
    n.cableOutSource = general_.CableOutSource;
    n.manualCableOut = general_.ManualCableOut;
    n.laybackSource = general_.LaybackSource;
    n.catenaryFactor = general_.CatenaryFactor;
    n.manualLayback = general_.ManualLayback;
    return n;
}

void ModuleServices::SetMarkNumber(std::int32_t mark)
{
    // The number is stored before the change is announced, so whatever MarkChanged sets off finds
    // the new mark.
    general_.MarkNumber = mark;
    general_.MarkChanged();
}

void ModuleServices::MarkChanged() { general_.MarkChanged(); }

bool ModuleServices::TakeEventMark()
{
    // The pointer is loaded once and the local copy is both tested and used. Loading it twice
    // would let another thread set it to null between the test and the call.
    EventMarkInput* input = eventMark_.load();
    return input && input->TakePulse();
}

bool ModuleServices::PlaybackActive() const { return StorageSettingsStore::Instance().IsActive(); }

bool ModuleServices::PostToDataHub(SonarMessage* message, int source)
{
    // A refused block is not freed here, unlike in the vector overload, which frees the one it
    // allocated itself.
    return links_.DataHub().Post(message, source, 0) == 0;
}

bool ModuleServices::SonarOn(int settingsIndex) const
{
    if (settingsIndex < 0 || settingsIndex >= SubsystemSettings::Slots)
        return false;
    // Only the value 1 counts as on; any other nonzero value answers false. GetLiveSubsystem
    // passes the raw value through instead.
    return SonarIF::Instance().GetSettings(settingsIndex).SonarOn == 1;
}

std::optional<int> ModuleServices::SubsystemChannelOffset(int subsystem) const
{
    // Searches the whole settings table rather than stopping at GetNumSonars, and the first entry
    // with a matching number wins. No match gives nullopt, which stays distinct from a real offset
    // of 0.
    for (int i = 0; i < SubsystemSettings::Slots; ++i) {
        const SubsystemSettings s = SonarIF::Instance().GetSettings(i);
        if (s.SubSystem == subsystem)
            return s.SubsystemChannelOffset;
    }
    return std::nullopt;
}

std::uint32_t ModuleServices::SystemConfigurationCounter() const
{
    return static_cast<std::uint32_t>(configuration_.GetChangeCount());
}

std::vector<std::uint8_t> ModuleServices::SystemConfigurationMessage(bool playing) const
{
    return configuration_.StartRecord(playing);
}

void ModuleServices::KeepPlaybackConfiguration(std::span<const std::uint8_t> message)
{
    SonarMessageHeader header;
    if (!header.Read(message))
        return;
    SonarMessage* copy = SonarMessageCreate(header, message.subspan(SonarMessageHeader::Size));
    if (!copy)
        return;
    configuration_.SetPlayback(copy);
    // The block is freed right after SetPlayback returns, so SetPlayback must take what it needs
    // during the call and not keep the pointer.
    SonarMessageFree(copy);
}

void ModuleServices::DropPlaybackConfiguration() { configuration_.ClearPlayback(); }

// The sonar's serial number is the word the configuration carries beside its
// system identifier (the one coverage records copy).
std::int32_t ModuleServices::SerialNumber() const
{
    // CurrentIdentity fills both words, but only the serial is used. With no current identity the
    // answer is 0.
    std::uint32_t systemId = 0, serial = 0;
    if (!configuration_.CurrentIdentity(systemId, serial))
        return 0;
    return static_cast<std::int32_t>(serial);
}

// The pulse of a subsystem entry is the pulse-table code it was built from.
std::optional<int> ModuleServices::PulseIdForChannel(int channelNumber) const
{
    std::vector<std::uint8_t> entry;
    // The length is checked before the fixed offset is read: the code is the 16-bit word in bytes
    // 216 and 217 of the entry. A missing or short entry gives nullopt.
    if (!configuration_.FindSubsystemEntry(channelNumber, entry) || entry.size() < SystemConfiguration::kEntryBytes)
        return std::nullopt;
    return LeRead16(entry, 216);
}

std::uint32_t ModuleServices::NavigationCounter() const
{
    // With no navigation module the counter stays at 0, so a caller that compares counters sees no
    // change.
    return navigation_ ? static_cast<std::uint32_t>(navigation_->GetSettings().changeCounter) : 0;
}

std::array<std::uint8_t, 64> ModuleServices::NavigationOffsets() const
{
    return navigation_ ? OffsetBytes(navigation_->GetSettings().offsets) : std::array<std::uint8_t, 64>{};
}

void ModuleServices::ApplyPlayedOffsets(std::span<const std::uint8_t, 64> offsets)
{
    if (!navigation_)
        return;
    // Reverses OffsetBytes: element i comes from byte 4 * i, so the last one is read from bytes 60
    // to 63. Decoding happens before the lock is taken, which keeps the locked section short.
    std::array<float, 16> played{};
    for (std::size_t i = 0; i < played.size(); ++i)
        played[i] = LeReadFloat(offsets, 4 * i);
    // The lock spans the copy, the edit and the write back. Without it, a change made by another
    // holder of the lock between GetSettings and SetSettings would be overwritten by the older
    // copy.
    navigation_->Lock();
    NavigationInputSettings s = navigation_->GetSettings();
    s.recordedOffsets = played;
    ++s.recordedOffsetsChangeCount;
    // The played offsets are always kept as the recorded set, but they replace the offsets in
    // force only when keepConfiguredOffsets is 0. Each set has its own change counter, raised only
    // when that set is written.
    if (s.keepConfiguredOffsets == 0) {
        s.offsets = played;
        ++s.offsetsChangeCount;
    }
    navigation_->SetSettings(s);
    navigation_->Unlock();
}

void ModuleServices::ResetNavigationOffsets()
{
    if (!navigation_)
        return;
    navigation_->Lock();
    NavigationInputSettings s = navigation_->GetSettings();
    // Undoes what ApplyPlayedOffsets did to the offsets in force. The recorded set and its counter
    // are left alone.
    s.offsets = s.configuredOffsets;
    ++s.offsetsChangeCount;
    navigation_->SetSettings(s);
    navigation_->Unlock();
}

StorageDataServices::Gains ModuleServices::DisplayGains(int record) const
{
    // Only records 2 and 3 yield gains; other numbers return default gains without taking a lock.
    if (record != 2 && record != 3)
        return {};
    // The reference points into the store and may be read only until the matching unlock, so both
    // sums are finished first. A gain of 10 with an offset of -3 and a reference gain of 1.5 gives
    // 8.5.
    DisplayProcessingParameters& p = display_.LockChannelParameters(record);
    Gains g;
    g.port = static_cast<float>(p.Gain + p.GainOffset) + p.RefGain0;
    g.starboard = static_cast<float>(p.Gain2 + p.GainOffset2) + p.RefGain1;
    display_.UnlockChannelParameters(record);
    return g;
}

std::int32_t ModuleServices::MarkNumber() const { return general_.MarkNumber; }

void ModuleServices::RefreshExpectedConfiguration() { configuration_.RefreshExpected(); }
void ModuleServices::ClearFishOutOfWaterAcknowledgement() { state_.fishOutOfWaterAcknowledged = 0; }
void ModuleServices::SetSinglePulse(int on) { state_.singlePulse = on; }

std::uint64_t ModuleServices::FreeDiskBytes() const { return StorageSettingsStore::Instance().GetFileStatus().FreeDiskBytes; }

// Reports 0 while no navigation module is set.
int ModuleServices::NavigationState() const { return navigation_ ? navigation_->GetStatus() : 0; }

int ModuleServices::PortAccessMode() const { return state_.portAccessMode; }

DisplayParameterStore* ModuleServices::DisplayStore() { return &display_; }

NetworkSettings ModuleServices::LinkTable() const { return links_.GetSettings(); }

GeneralSettings& ModuleServices::General() { return general_; }

MessageProcessor* ModuleServices::CommandHub() { return &links_.CommandHub(); }

MessageProcessor* ModuleServices::DataHub() { return &links_.DataHub(); }

int ModuleServices::SonarCommandLinkCounter() const
{
    NetworkStatus status;
    // Fetches the state of the links as a whole; only the command link's connection counter is
    // passed on.
    links_.GetLinkState(status);
    return status.command.connectionCounter;
}

bool ModuleServices::GetSonarSettings(int slot, SubsystemSettings& out)
{
    // Checks the table size only, not the number of sonars as GetLiveSubsystem does, so a slot
    // beyond that number can still be read. A bad slot leaves out unchanged.
    if (slot < 0 || slot >= SubsystemSettings::Slots)
        return false;
    SonarIF::Instance().GetSettings(out, slot);
    return true;
}

void ModuleServices::SetSonarSettings(int slot, const SubsystemSettings& settings)
{
    // A slot outside the table is ignored, and the caller gets no sign of it.
    if (slot >= 0 && slot < SubsystemSettings::Slots)
        SonarIF::Instance().SetSettings(settings, slot);
}

void ModuleServices::UpdateSonar() { SonarIF::Instance().Update(); }

void ModuleServices::SetTransmitBits(int bits, bool on)
{
    // Changes only the given bits, in one atomic step, so simultaneous changes to other bits are
    // not lost. With a mask of 5, turning bits 2 on gives 7, and turning them off again gives 5.
    // SetDisplaySplitChoice replaces the whole mask instead.
    if (on)
        state_.SideScanOnMask.fetch_or(bits);
    else
        state_.SideScanOnMask.fetch_and(~bits);
}

bool ModuleServices::ConfigurationKind(int& kind) const
{
    std::vector<std::uint8_t> payload;
    // The kind is the first 32-bit word of the current configuration, so at least four bytes must
    // be present. On false, kind keeps its value.
    if (!configuration_.GetCurrent(payload) || payload.size() < 4)
        return false;
    kind = LeReadI32(payload, 0);
    return true;
}

// The bathymetric parameter store, for every module that uses it.

bool ModuleServices::BathyProcessingOn() const
{
    return BathyParameterStore::Instance().ProcessingBlock().Processing != 0;
}

float ModuleServices::BathyMaxSwath() const { return BathyParameterStore::Instance().GetParameters().MaxSwath; }

std::vector<std::uint8_t> ModuleServices::ArrayInformation() const
{
    const auto info = BathyParameterStore::Instance().ArrayInformation();
    // The float at byte 80 serves as the marker: zero means the block is still unset, and callers
    // get an empty vector instead of a block of meaningless values.
    if (LeReadFloat(info, 80) == 0.0f)
        return {};  // none applied yet
    return {info.begin(), info.end()};
}

std::vector<std::uint8_t> ModuleServices::ArrayCalibrationMessage(int side) const
{
    return BathyParameterStore::Instance().ArrayCalibration(side);
}

bool ModuleServices::ReprocessSwitch() const { return BathyProcessingOn(); }

void ModuleServices::TakeArrayInformation(std::span<const std::uint8_t> payload)
{
    // Shorter payloads are ignored; from a longer one only the first 128 bytes are used.
    if (payload.size() < 128)
        return;
    // The store accepts complete messages, so a header is built in front of the bare payload. This
    // lets it go through the same acceptance call as a message that arrives with its header.
    std::vector<std::uint8_t> message(SonarMessageHeader::Size + 128);
    SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeArrayInformation, CommandTypeReply, 20, 0, 128);
    // Has to be set before Write, which puts the header's fields into the message bytes.
    h.sequence = 0;
    h.Write(message);
    std::copy_n(payload.begin(), 128, message.begin() + SonarMessageHeader::Size);
    BathyParameterStore::Instance().AcceptArrayInformation(message);
}

void ModuleServices::TakeArrayCalibration(std::span<const std::uint8_t> message)
{
    // Expects a complete message, header included, where TakeArrayInformation takes a bare
    // payload. The store's verdict is not returned; AcceptArrayCalibration makes the same call and
    // returns it.
    BathyParameterStore::Instance().AcceptArrayCalibration(message);
}

bool ModuleServices::AcceptArrayInformation(std::span<const std::uint8_t> message)
{
    return BathyParameterStore::Instance().AcceptArrayInformation(message);
}

bool ModuleServices::AcceptArrayCalibration(std::span<const std::uint8_t> message)
{
    return BathyParameterStore::Instance().AcceptArrayCalibration(message);
}

TopsideBathyOutput ModuleServices::BathyOutput() const
{
    // The three values are picked from one copy of the parameters, so they describe the same
    // moment.
    const BathyParameters p = BathyParameterStore::Instance().GetParameters();
    return {p.Block.Processing, p.OutputFilters, p.Block.ProcessingFlags};
}

std::int32_t ModuleServices::BinningFirstWord() const { return display_.GetBinning().binningMethod; }

void ModuleServices::SetClientBlock3030(std::span<const std::uint8_t> block)
{
    BathyParameterStore::Instance().SetClientBlock3030(block);
}

void ModuleServices::SetClientBlock3032(std::span<const std::uint8_t> block)
{
    BathyParameterStore::Instance().SetClientBlock3032(block);
}

// The admitted topside client's kind decides which external limits apply.
int ModuleServices::TopsideClientKind() const { return TopsideServer::Instance().ClientKind(); }

// The reader thread's blocks wait in their boxes for the windows, which take
// them on the user-interface thread; a box without an open window drops them.
void ModuleServices::ProcessorStatus(std::span<const std::uint8_t> payload)
{
    BathyStatusMailbox::ProcessorStatus().Put(payload);
}

void ModuleServices::SensorStatistics(std::span<const std::uint8_t> payload)
{
    BathyStatusMailbox::SensorStatistics().Put(payload);
}

void ModuleServices::DisplayTvg(int& tvg, int& limit) const
{
    // Reads channel record 2 under its lock, and both values are taken before the unlock. The
    // casts drop any fraction, so 2.7 would be reported as 2.
    DisplayProcessingParameters& record = display_.LockChannelParameters(2);
    tvg = static_cast<int>(record.TVG);
    limit = static_cast<int>(record.TVGLimit);
    display_.UnlockChannelParameters(2);
}

bool ModuleServices::ProcessorRunning() const
{
    // Either title counts as running, so a debug build of the processor is recognised as well.
    return platform::process::WindowTitleRegistry::IsRegistered("Swath Forge") ||
           platform::process::WindowTitleRegistry::IsRegistered("Swath Forge (Debug)");
}

void ModuleServices::StartProcessor()
{
    // Does not consult ProcessorRunning, so a caller that wants a single instance must ask first.
    // The caller is not told whether the start succeeded.
    platform::process::StartProgram("SwathForge.exe");
}

}  // namespace nerivade
