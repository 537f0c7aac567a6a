/*
 * Formats the status lines of a log header from the subsystem settings and a status snapshot.
 * FormatLogStatusLines puts the GPS line in one text and gathers the sonar blocks, then the
 * sensors line, in another. Nothing is kept between calls, and channels outside the snapshot are
 * left out instead of being read.
 */
#include "vantu/LogHeaderLines.h"

#include "core/FormatText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vantu {

namespace {

using nerivade::FormatText;

// A status channel of the snapshot (0 … 62), or -1.
int SnapshotChannel(std::int64_t channel)
{
    // The wide parameter lets a caller add an input number to a channel offset without overflow
    // before the range is tested.
    return channel >= 0 && channel < SonarStatusSnapshot::Channels ? static_cast<int>(channel) : -1;
}

} // namespace

std::string FormatLogSonarLines(int index, const SubsystemSettings& s, const SonarStatusSnapshot& snapshot)
{
    std::string out;
    out += FormatText("Sonar%d : ", index);
    const int first = SnapshotChannel(s.SubsystemChannelOffset);
    // Without a valid first channel the line ends after the sonar's number, but the ADC and DAC
    // lines still follow.
    if (first >= 0) {
        const auto c = static_cast<std::size_t>(first);
        // Ping numbers count upwards past 2^31.
        out += FormatText("On %d PingNum %u ADCRate %f DataType ", s.SonarOn, snapshot.PingNumber[c],
                      static_cast<double>(snapshot.SampleRate[c]));
        switch (s.DataType) {
        case 2:
            out += "RAW ";
            break;
        case 1:
            out += "Complex ";
            break;
        case 0:
            out += "Envelope ";
            break;
        default:
            out += FormatText("%d ", s.DataType);
            break;
        }
        // The same PingRate field is printed either way; RangeOrRate decides whether it reads as
        // metres or as pings per second.
        if (s.RangeOrRate != 0)
            out += FormatText("Range %7.2f M", static_cast<double>(s.PingRate));
        else
            out += FormatText("Rate %7.2f pps ", static_cast<double>(s.PingRate));
        out += FormatText("Trigger %d ", s.Trigger);
    }
    // The special options word sets the sonar's input multiplexer.
    out += FormatText("\n   ADC : Delay %2.0f Depth %2.0f Decimation %d %d Mux %x Gain ", static_cast<double>(s.ADCDelay),
                  static_cast<double>(s.ADCDepth), s.ADCFrameDecimator, s.ADCPixelDecimator,
                  static_cast<unsigned>(s.SpecialOptions));
    // Keeps the index within the per-channel settings arrays: a negative count prints no input,
    // and a count that is too large stops at the array size.
    const int inputs = std::clamp(s.InputChannels, 0, SubsystemSettings::Channels);
    for (int j = 0; j < inputs; ++j) {
        // With snapshot channels 0 to 62, an offset of 61 and four inputs print channels 61 and 62
        // and skip 63 and 64.
        const int channel = SnapshotChannel(std::int64_t{s.SubsystemChannelOffset} + j);
        if (channel < 0)
            continue;
        const auto k = static_cast<std::size_t>(j);
        // The configured gain, or AGC, stands before the arrow and the gain from the snapshot
        // after it.
        if (s.AGC[k] != 0)
            out += "AGC=>";
        else
            out += FormatText("%2.0f=>", static_cast<double>(s.ADCGain[k]));
        out += FormatText("%d ", snapshot.ADCGain[static_cast<std::size_t>(channel)]);
    }
    out += "\n   DAC : ";
    out += FormatText("DACGain %7.1f of", static_cast<double>(s.OverallPulsePower));
    const int transducers = std::clamp(s.Transducers, 0, SubsystemSettings::Channels);
    for (int j = 0; j < transducers; ++j)
        out += FormatText("%7.1f ", static_cast<double>(s.PulsePower[static_cast<std::size_t>(j)]));
    out += FormatText("Pulse %s \n", s.Pulse.c_str());
    return out;
}

std::string FormatLogGpsLine(const SonarStatusSnapshot& snapshot, int mark)
{
    return FormatText("GPS    : %s %s %s Mark %d\n", snapshot.TimeText.c_str(), snapshot.PositionText.c_str(),
                  snapshot.SpeedText.c_str(), mark);
}

std::string FormatLogSensorsLine(const SonarStatusSnapshot& snapshot)
{
    // Dividing by 1000.0 keeps the fraction: a depth of 12500 prints as 12.50, where an integer
    // division would give 12.
    return FormatText("Sensors: %s Depth %7.2f Pressure %7.2f\n", snapshot.AttitudeText.c_str(),
                  snapshot.DepthmM / 1000.0, snapshot.PressurePSI1000 / 1000.0);
}

MessageLog::HeaderStatusLines FormatLogStatusLines(const SonarStatusSnapshot& snapshot,
                                                   const std::vector<SubsystemSettings>& subsystems, int mark)
{
    MessageLog::HeaderStatusLines lines;
    lines.gps = FormatLogGpsLine(snapshot, mark);
    // The position in the vector becomes the number printed after "Sonar", so the order of the
    // subsystems matters.
    for (std::size_t i = 0; i < subsystems.size(); ++i)
        lines.sonarsAndSensors += FormatLogSonarLines(static_cast<int>(i), subsystems[i], snapshot);
    lines.sonarsAndSensors += FormatLogSensorsLine(snapshot);
    return lines;
}

} // namespace vantu
