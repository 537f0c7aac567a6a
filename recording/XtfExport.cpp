/*
 * Turns sonar lines into XTF ping records and writes them to the recording files. Each
 * Write...Line entry point reads the line's header, refreshes the cached settings, picks a file
 * slot and starts a file with its header when one is due. It then converts the samples to 16-bit
 * values and hands the ping header, channel headers and samples to WriteRecord, which adds the
 * padding. The settings copy, the side buffers and the half-finished processed pair are kept
 * between calls in plain members.
 */
#include "recording/XtfExport.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/LittleEndian.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageDataServices.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {
namespace {

bool IsDualFrequencyType(int t) {
  switch (t) {
    case 0: case 4: case 6: case 13: case 14: case 15: case 20: case 22: case 26: case 28:
    case 32: case 34: case 37: case 38: case 39: case 40: case 47:
      return true;
    default:
      return false;
  }
}

// Fractions are cut off, not rounded: 12.9 gives 12. The range test comes before the cast because
// converting an out-of-range double or a NaN to an integer is undefined.
std::uint16_t Clamp16(double v) {
  if (!(v > 0)) return 0;  // NaN and negatives
  if (v > 32767) return 32767;
  return static_cast<std::uint16_t>(v);
}

// Samples of a line as its data format gives them, and how many fit.
std::size_t SampleBytes(unsigned format) { return format == 1 ? 4 : (format == 0 || format == 2 ? 2 : 0); }

}  // namespace

XtfExport::XtfExport(StorageDataProcessor& processor) : processor_(processor) {}

void XtfExport::RefreshSettings() {
  StorageSettingsStore& store = processor_.Store();
  // The counter is read before the settings, so a change that lands between the two reads leaves
  // an older number here and causes one more reload at the next line.
  const std::int32_t counter = store.ChangeCounter();
  if (counter == counterSeen_) return;
  counterSeen_ = counter;
  settings_ = store.GetSettings();
}

XtfPingContext XtfExport::Context(std::uint16_t channels, std::uint32_t recordBytes, const SonarDataHeader& d,
                                  bool revision) const {
  StorageDataServices& services = processor_.Services();
  XtfPingContext c;
  c.numChannels = channels;
  c.recordBytes = recordBytes;
  int dayOfMonth = 0;
  // The call returns the month and delivers the day through dayOfMonth, so the month has to be
  // taken before the day is stored.
  c.month = static_cast<std::uint8_t>(TimeDayOfYearToMonthDay(d.Day, d.Year, dayOfMonth));
  c.day = static_cast<std::uint8_t>(dayOfMonth);
  c.eventNumber = services.MarkNumber();
  c.waterSoundSpeed = services.WaterSoundSpeed();
  c.revisionOption = revision;
  return c;
}

void XtfExport::StartFile(int slot, int kind, int formatIndex, int lastIndex, const SonarDataHeader& first) {
  StorageDataServices& services = processor_.Services();
  XTFFormat& format = settings_.XtfFormats[static_cast<std::size_t>(formatIndex)];
  format.Kind = kind;
  // Remembered so that StartFileIfDue can compare the next line of this index with the length the
  // file was started for.
  settings_.LastSampleCount[static_cast<std::size_t>(lastIndex)] = static_cast<std::int32_t>(first.SampleCount());
  XtfFileContext context;
  context.fileName = processor_.WorkingStatus().SlotFileName[static_cast<std::size_t>(slot)];
  context.serialNumber = services.SerialNumber();
  context.pulseId = services.PulseIdForChannel(first.ChannelNumber);
  XtfBuildFileHeader(format, kind, first, context);
  // Only what the writer owns goes back, so an operator's change made meanwhile stands.
  processor_.Store().SetExportState(settings_.LastSampleCount, settings_.XtfFormats);
  counterSeen_ = processor_.Store().ChangeCounter();
  processor_.Files().Write(format.Header.data(), format.Header.size(), slot, true);
  processor_.Files().ClearHeaderPending(slot);
}

bool XtfExport::StartFileIfDue(int slot, int kind, int formatIndex, int lastIndex, const SonarDataHeader& first) {
  RecordFileSet& files = processor_.Files();
  // A file is started in two cases: its header is still pending, or XTFSizeChange is on and the
  // line length differs from the last one. With 2000 remembered, a line of 1000 samples closes the
  // whole file set, not just this slot, and opens the next.
  if (files.HeaderPending(slot)) {
    StartFile(slot, kind, formatIndex, lastIndex, first);
  } else if (settings_.XTFSizeChange != 0 &&
             static_cast<std::int32_t>(first.SampleCount()) !=
                 settings_.LastSampleCount[static_cast<std::size_t>(lastIndex)]) {
    {
      std::lock_guard lock(files.FileLock());
      files.CloseAll();
      files.NextFileSet();
    }
    StartFile(slot, kind, formatIndex, lastIndex, first);
  }
  // Asked again because the step to the next file set may have left this slot without an open
  // file.
  return files.IsOpen(slot);
}

std::optional<XtfExport::Pair> XtfExport::SelectPair(int channelA) const {
  const int type = processor_.SystemType();
  // The second remainder keeps the result in 0 to 3 for negative channels too: -1 % 4 is -1 in
  // C++, and (-1 + 4) % 4 gives 3.
  const int mod4 = ((channelA % 4) + 4) % 4;
  const auto& enable = settings_.SlotEnable;
  switch (type) {
    case 12: case 16: case 18: case 30:
      // This group compares the channel itself, not its remainder, so channel 6 is turned down
      // here although it would count as 2 below.
      if (channelA != 2 || !enable[kSlotXtf]) return std::nullopt;
      return Pair{kSlotXtf, 11, 0, 3, false, 2};
    case 1: case 10:
      if (!enable[kSlotXtf]) return std::nullopt;
      // Both pairs go into the same file, but each has its own index for the last sample count, so
      // the two may differ in length.
      return mod4 / 2 == 0 ? Pair{kSlotXtf, 1, 0, 2, true, 2} : Pair{kSlotXtf, 1, 0, 3, false, 2};
    default:
      // Here the frequencies have separate files: channel 6 leaves remainder 2 and goes to the low
      // slot, channel 4 leaves 0 and goes to the high one. Odd channels yield nothing.
      if (!IsDualFrequencyType(type)) return std::nullopt;
      if (mod4 == 2 && enable[kSlotXtfLow]) return Pair{kSlotXtfLow, 7, 2, 3, false, 2};
      if (mod4 == 0 && enable[kSlotXtfHigh]) return Pair{kSlotXtfHigh, 8, 1, 2, true, 3};
      return std::nullopt;
  }
}

void XtfExport::Convert(const SonarDataHeader& d, std::span<const std::uint8_t> samples, float gainDb,
                        bool reverse, std::size_t m, std::vector<std::uint16_t>& out) const {
  out.assign(m, 0);
  const unsigned format = d.DataFormat;
  const std::size_t bytes = SampleBytes(format);
  // The count is limited by the bytes really present, so a header that promises too many samples
  // cannot cause a read past the end. The format must have been checked before, as a sample size
  // of 0 would divide by zero.
  const std::size_t n = std::min<std::size_t>(d.SampleCount(), samples.size() / bytes);
  // The weighting is a power of two and the gain is in decibels of amplitude. A weighting of 3
  // with 20 dB gives 0.125 * 10 = 1.25, so a raw 1000 becomes 1250.
  const double factor =
      settings_.XtfRev18 != 0 ? 1.0 : std::ldexp(1.0, -d.WeightingFactor) * std::pow(10.0, gainDb / 20.0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = (reverse ? n - 1 - i : i) * bytes;
    double value = 0;
    if (format == 1) {
      const double re = LeReadI16(samples, at);
      const double im = LeReadI16(samples, at + 2);
      value = std::sqrt(re * re + im * im) * factor;
    } else if (format == 2 && d.WeightingFactor == 0) {
      // A fixed factor of 8 takes the place of the computed one in this case: 100 becomes 800, and
      // values from 4096 up are clipped to 32767.
      value = LeReadI16(samples, at) * 8;
    } else {
      value = LeReadI16(samples, at) * factor;
    }
    out[i] = Clamp16(value);
  }
}

void XtfExport::WriteRecord(int slot, const std::array<std::uint8_t, XtfPingHeaderSize>& ping,
                            const std::array<std::uint8_t, XtfChannelHeaderSize>* channels[2],
                            const std::vector<std::uint16_t>* samples[2], int count) {
  static const std::array<std::uint8_t, 64> kZeros{};
  RecordFileSet& files = processor_.Files();
  // Runs along with the writes so that the padding matches the record size the callers have
  // already put into the ping header; both must count the same parts.
  std::size_t length = ping.size();
  files.Write(ping.data(), ping.size(), slot, false);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    files.Write(channels[i]->data(), channels[i]->size(), slot, false);
    bytes.resize(samples[i]->size() * 2);
    for (std::size_t k = 0; k < samples[i]->size(); ++k) LeWrite16(bytes, 2 * k, (*samples[i])[k]);
    files.Write(bytes.data(), bytes.size(), slot, false);
    length += channels[i]->size() + bytes.size();
  }
  // Only the padding counts toward a split, so a split always follows a whole record.
  files.Write(kZeros.data(), XtfPadding(length), slot, true);
}

void XtfExport::WriteDualLine(std::span<const std::uint8_t> headerA, std::span<const std::uint8_t> samplesA,
                              std::span<const std::uint8_t> headerB, std::span<const std::uint8_t> samplesB) {
  SonarDataHeader a;
  SonarDataHeader b;
  if (!a.Read(headerA) || !b.Read(headerB)) return;
  RefreshSettings();
  // Depends on the refresh just above, since the slot switches come from the cached settings.
  const std::optional<Pair> pair = SelectPair(a.ChannelNumber);
  if (!pair || !processor_.Files().IsOpen(pair->slot)) return;
  const unsigned fa = a.DataFormat;
  const unsigned fb = b.DataFormat;
  // Rejected before a file is started, because Convert divides by the sample size.
  if (SampleBytes(fa) == 0 || SampleBytes(fb) == 0) return;
  float portDb = 0;
  float starboardDb = 0;
  const bool linked = pair->high ? settings_.XTFLinkSSH != 0 : settings_.XTFLinkSSL != 0;
  if (linked) {
    const StorageDataServices::Gains g = processor_.Services().DisplayGains(pair->record);
    portDb = g.port;
    starboardDb = g.starboard;
  } else {
    portDb = pair->high ? settings_.XTFGainSSH : settings_.XTFGainSSL;
    // The starboard setting is an offset on the port gain: 6 dB and an offset of 2 give 8 dB on
    // starboard.
    starboardDb = portDb + (pair->high ? settings_.XTFStarboardGainSSH : settings_.XTFStarboardGainSSL);
  }
  // Comes before StartFileIfDue and the ping record, so these records are handled ahead of the
  // line.
  processor_.WritePendingStartRecords(false);
  if (!StartFileIfDue(pair->slot, pair->kind, pair->formatIndex, pair->lastIndex, a)) return;
  // Both sides get the longer length and the shorter one is filled with zeros. Lines of 1000 and
  // 800 samples give m = 1000, with 200 zeros on the second side.
  const std::size_t m = std::max(a.SampleCount(), b.SampleCount());
  // The first side is stored in reverse sample order, the second as it came.
  Convert(a, samplesA, portDb, true, m, sideA_);
  Convert(b, samplesB, starboardDb, false, m, sideB_);
  const std::size_t body = XtfPingHeaderSize + 2 * (XtfChannelHeaderSize + 2 * m);
  const XtfPingContext c = Context(2, static_cast<std::uint32_t>(body + XtfPadding(body)), a, settings_.XtfRev18 != 0);
  const auto ping = XtfPingHeader(a, c);
  const auto channelA = XtfChannelHeader(a, c, static_cast<std::uint32_t>(m));
  const auto channelB = XtfChannelHeader(b, c, static_cast<std::uint32_t>(m));
  const std::array<std::uint8_t, XtfChannelHeaderSize>* channels[2] = {&channelA, &channelB};
  const std::vector<std::uint16_t>* samples[2] = {&sideA_, &sideB_};
  WriteRecord(pair->slot, ping, channels, samples, 2);
}

void XtfExport::WriteSingleLine(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples) {
  SonarDataHeader d;
  if (!d.Read(header)) return;
  const int type = processor_.SystemType();
  if (type != 5 && type != 48 && type != 49) return;
  RefreshSettings();
  // The one switch governs both files, including the kSlotXtfA file that takes channels other than
  // 0.
  if (!settings_.SlotEnable[kSlotXtf]) return;
  const bool first = d.ChannelNumber == 0;
  const int slot = first ? kSlotXtf : kSlotXtfA;
  if (!processor_.Files().IsOpen(slot)) return;
  const unsigned format = d.DataFormat;
  const std::size_t bytes = SampleBytes(format);
  if (bytes == 0) return;
  // Both files share format entry 0 but remember their line lengths separately, at 0 and 1.
  if (!StartFileIfDue(slot, 9, 0, first ? 0 : 1, d)) return;
  const std::size_t n = std::min<std::size_t>(d.SampleCount(), samples.size() / bytes);
  sideA_.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = i * bytes;
    if (format == 0) {
      sideA_[i] = LeRead16(samples, at);  // copied unchanged
    } else if (format == 2) {
      sideA_[i] = Clamp16(LeReadI16(samples, at));
    } else {
      const double re = LeReadI16(samples, at);
      const double im = LeReadI16(samples, at + 2);
      // Magnitude of a complex sample, without weighting or gain: 3 and 4 give 5.
      sideA_[i] = Clamp16(std::sqrt(re * re + im * im));
    }
  }
  const std::size_t body = XtfPingHeaderSize + XtfChannelHeaderSize + 2 * n;
  const XtfPingContext c = Context(1, static_cast<std::uint32_t>(body + XtfPadding(body)), d, true);
  const auto ping = XtfPingHeader(d, c);
  const auto channel = XtfChannelHeader(d, c, static_cast<std::uint32_t>(n));
  const std::array<std::uint8_t, XtfChannelHeaderSize>* channels[2] = {&channel, nullptr};
  const std::vector<std::uint16_t>* lines[2] = {&sideA_, nullptr};
  WriteRecord(slot, ping, channels, lines, 1);
}

void XtfExport::WriteProcessedLine(std::span<const std::uint8_t> header, std::span<const float> samples) {
  SonarDataHeader d;
  if (!d.Read(header)) return;
  const int type = processor_.SystemType();
  if (type != 1 && type != 10) return;
  RefreshSettings();
  if (processor_.WorkingStatus().RecordStatus != 0 || settings_.SegyOnly < 1 || !settings_.SlotEnable[kSlotXtf])
    return;
  RecordFileSet& files = processor_.Files();
  // Done before the channel test below, so a line of channel 0 or 1 can also start the file.
  if (files.HeaderPending(kSlotXtf)) StartFile(kSlotXtf, 1, 0, 2, d);
  const int channel = ((d.ChannelNumber % 4) + 4) % 4;
  if (channel != 2 && channel != 3) return;  // only channels 2 and 3 form the processed pair
  ProcessedLine line;
  line.header = d;
  line.samples.resize(samples.size());
  const bool reverse = channel % 2 == 0;
  // Scaled by 128 before clipping: 1.5 becomes 192, and values from 256 up end at 32767. Channel 2
  // is reversed, channel 3 is not.
  for (std::size_t i = 0; i < samples.size(); ++i)
    line.samples[i] = Clamp16(static_cast<double>(samples[reverse ? samples.size() - 1 - i : i]) * 128.0);
  // A line waits here until its partner arrives; a second line of the same channel replaces the
  // one waiting.
  processed_[static_cast<std::size_t>(channel - 2)] = std::move(line);
  if (!processed_[0] || !processed_[1]) return;
  const std::size_t m = std::max(processed_[0]->samples.size(), processed_[1]->samples.size());
  processed_[0]->samples.resize(m, 0);
  processed_[1]->samples.resize(m, 0);
  const std::size_t body = XtfPingHeaderSize + 2 * (XtfChannelHeaderSize + 2 * m);
  // The ping data come from the line that completed the pair, while each channel header below uses
  // its own line's header.
  const XtfPingContext c = Context(2, static_cast<std::uint32_t>(body + XtfPadding(body)), d, settings_.XtfRev18 != 0);
  const auto ping = XtfPingHeader(d, c);
  const auto channel2 = XtfChannelHeader(processed_[0]->header, c, static_cast<std::uint32_t>(m));
  const auto channel3 = XtfChannelHeader(processed_[1]->header, c, static_cast<std::uint32_t>(m));
  const std::array<std::uint8_t, XtfChannelHeaderSize>* channels[2] = {&channel2, &channel3};
  const std::vector<std::uint16_t>* lines[2] = {&processed_[0]->samples, &processed_[1]->samples};
  WriteRecord(kSlotXtf, ping, channels, lines, 2);
  // Both halves are cleared so that the next record needs two new lines.
  processed_[0].reset();
  processed_[1].reset();
}

}  // namespace nerivade
