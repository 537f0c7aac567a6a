/*
 * Turns sonar data messages of subsystem 0 into SEG-Y traces, one output slot for channel 0 and
 * one for the other channels. WriteTrace drives everything: it filters the message, has SegyAlign
 * fit it to whole microseconds and milliseconds, starts a file if needed, then converts the
 * samples and writes trace header and samples. The text and binary headers must precede the first
 * trace in a slot, which StartFile ensures. The trace counter, the last geometry per channel and
 * the sample buffer carry over between calls.
 */
#include "recording/SegyExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "recording/SegyConversion.h"
#include "recording/StorageDataProcessor.h"

namespace nerivade {
namespace {

// Bytes one sample of a data format takes in the message; 0 for formats the
// export does not convert.
std::size_t SourceSampleBytes(unsigned format) {
  // These sizes must match what ConvertSample reads for the same format, because WriteTrace uses
  // them both for its payload check and as its stride.
  switch (format) {
    case 0: case 2: case 3: case 4: case 5: return 2;
    case 1: case 6: case 8: return 4;
    case 7: return 8;
    default: return 0;
  }
}

// Formats 1 and 7 hold pairs of values and become their magnitude, so 3 and 4 give 5 before
// scaling. Formats 4 and 5 ignore the scale.
float ConvertSample(unsigned format, const std::uint8_t* in, float scale) {
  // Eight bytes is the widest sample, format 7; the other cases read only the leading bytes that
  // belong to their own sample.
  const std::span<const std::uint8_t> s(in, 8);
  switch (format) {
    case 0: case 2: case 3: return LeReadI16(s, 0) * scale;
    case 1: {
      const double re = LeReadI16(s, 0);
      const double im = LeReadI16(s, 2);
      return static_cast<float>(std::sqrt(re * re + im * im)) * scale;
    }
    case 4: case 5: return LeReadI16(s, 0);
    case 6: return static_cast<float>(LeReadI32(s, 0)) * scale;
    case 7: {
      const double re = LeReadFloat(s, 0);
      const double im = LeReadFloat(s, 4);
      return static_cast<float>(std::sqrt(re * re + im * im)) * scale;
    }
    case 8: return LeReadFloat(s, 0) * scale;
    default: return 0;
  }
}

}  // namespace

SegyExport::SegyExport(StorageDataProcessor& processor) : processor_(processor) {}

void SegyExport::WriteSegyTextHeader(const SonarDataHeader& data, int slot) {
  // The same setting picks the revision in the binary header, so both tests must stay alike or the
  // two headers would contradict each other.
  const auto text = SegyTextHeader(data, processor_.WorkingSettings().SegyTextFormat == 1);
  processor_.Files().Write(text.data(), text.size(), slot, false);
}

void SegyExport::WriteSegyBinaryHeader(const SonarDataHeader& data, int slot, const SegyAlignment& alignment) {
  const auto binary = SegyBinaryHeader(data, alignment, processor_.WorkingSettings().SegyFormat,
                                       processor_.WorkingSettings().SegyTextFormat == 1);
  processor_.Files().Write(binary.data(), binary.size(), slot, false);
  // A new binary header means a new file, so trace numbers start again at 1.
  traceCounter_ = 1;
}

void SegyExport::WriteSegyTraceHeader(const SonarDataHeader& data, int slot, const SegyAlignment& alignment) {
  const auto trace = SegyTraceHeader(data, alignment, traceCounter_++);
  processor_.Files().Write(trace.data(), trace.size(), slot, false);
}

// Clears the pending mark only after both headers are written, then remembers the geometry
// WriteTrace compares with later messages.
void SegyExport::StartFile(const SonarDataHeader& data, int slot, int channel, const SegyAlignment& alignment) {
  WriteSegyTextHeader(data, slot);
  WriteSegyBinaryHeader(data, slot, alignment);
  processor_.Files().ClearHeaderPending(slot);
  lastCount_[static_cast<std::size_t>(channel)] = alignment.count;
  lastStartDepth_[static_cast<std::size_t>(channel)] = data.StartDepth;
}

void SegyExport::WriteTrace(const SonarMessage* message) {
  if (message == nullptr) return;
  const SonarMessageHeader h = SonarMessageGetHeader(message);
  if (h.messageType != MessageTypeSonarData || h.subsystem != 0) return;
  const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
  SonarDataHeader data;
  if (!data.Read(payload)) return;
  const std::uint32_t n = data.SampleCount();
  if (n < kMinimumSamples) return;
  const unsigned format = data.DataFormat;
  const std::size_t sourceBytes = SourceSampleBytes(format);
  // The samples the header announces must all be in the payload.
  if (sourceBytes == 0 || payload.size() < SonarDataHeader::Size + static_cast<std::size_t>(n) * sourceBytes) return;
  const int channel = data.ChannelNumber == 0 ? 0 : 1;
  const int slot = channel == 0 ? kSlotSegy : kSlotSegyA;
  // Unusable when the start depth is negative, when the interval or delay does not fit its field,
  // or when too few samples remain after the shift.
  const SegyAlignment a = SegyAlign(data.StartDepth, data.SampleIntervalInNS, n);
  if (!a.usable) return;

  RecordFileSet& files = processor_.Files();
  const auto c = static_cast<std::size_t>(channel);
  if (files.HeaderPending(slot)) {
    StartFile(data, slot, channel, a);
  } else if (processor_.WorkingSettings().SegyChange != 0 &&
             (a.count != lastCount_[c] || data.StartDepth != lastStartDepth_[c])) {
    {
      // Closing the old set and moving to the next happen under one lock. The inner scope releases
      // it before StartFile writes the new headers.
      std::lock_guard lock(files.FileLock());
      files.CloseAll();
      files.NextFileSet();
    }
    StartFile(data, slot, channel, a);
  }

  const std::size_t total = static_cast<std::size_t>(a.count) * 4;
  // The buffer only grows, so it may hold bytes of an earlier, longer trace; every part of the
  // current trace must be overwritten.
  if (samples_.size() < total) samples_.resize(total);
  // The weighting factor is a power of two to divide by: a factor of 3 gives a scale of 0.125, so
  // a raw 800 becomes 100.
  const float scale = static_cast<float>(std::ldexp(1.0, -data.WeightingFactor));
  std::uint8_t* out = samples_.data();
  // The alignment keeps zeros and copied samples within the trace and the
  // copied samples within the message; the bounds are kept here as well.
  const auto count = static_cast<std::size_t>(a.count);
  // A positive shift pads the front and a negative one skips source samples. With 100 samples,
  // shift 3 gives 3 zeros and 100 copied in a trace of 103; shift -3 skips 3 and copies 97.
  const std::size_t zeros = std::min(a.shift > 0 ? static_cast<std::size_t>(a.shift) : 0, count);
  std::memset(out, 0, zeros * 4);
  const std::size_t first = std::min(a.shift < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(a.shift)) : 0,
                                     static_cast<std::size_t>(n));
  const std::size_t copied =
      std::min({static_cast<std::size_t>(std::max(a.copied, 0)), count - zeros, static_cast<std::size_t>(n) - first});
  std::memset(out + (zeros + copied) * 4, 0, (count - zeros - copied) * 4);
  const std::uint8_t* in = payload.data() + SonarDataHeader::Size;
  for (std::size_t i = 0; i < copied; ++i) {
    const float value = ConvertSample(format, in + (first + i) * sourceBytes, scale);
    std::memcpy(out + (zeros + i) * 4, &value, 4);
  }
  const std::int32_t sampleFormat = processor_.WorkingSettings().SegyFormat;
  // Up to here the buffer holds IEEE singles in memory order; both branches turn them in place
  // into the file's big-endian words.
  if (sampleFormat == 1) {
    IeeeToIbm(out, out, static_cast<std::size_t>(a.count));
  } else if (sampleFormat == 5) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.count); ++i) {
      std::uint32_t w = 0;
      std::memcpy(&w, out + 4 * i, 4);
      w = SwapBytes32(w);
      std::memcpy(out + 4 * i, &w, 4);
    }
  } else {
    return;  // an unknown sample format writes headers only
  }
  // Written only once the sample format is known to be supported, so a message dropped above uses
  // up no trace number.
  WriteSegyTraceHeader(data, slot, a);
  files.Write(out, total, slot, true);
}

}  // namespace nerivade
