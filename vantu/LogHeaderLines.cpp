#include "vantu/LogHeaderLines.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace vantu {

namespace {

// Formats with one of this file's own literal formats, however long the
// texts put into it.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

// A status channel of the snapshot (0 … 62), or -1.
int SnapshotChannel(std::int64_t channel)
{
    return channel >= 0 && channel < SonarStatusSnapshot::Channels ? static_cast<int>(channel) : -1;
}

} // namespace

std::string FormatLogSonarLines(int index, const SubsystemSettings& s, const SonarStatusSnapshot& snapshot)
{
    std::string out;
    out += Format("Sonar%d : ", index);
    const int first = SnapshotChannel(s.SubsystemChannelOffset);
    if (first >= 0) {
        const auto c = static_cast<std::size_t>(first);
        // Ping numbers count upwards past 2^31.
        out += Format("On %d PingNum %u ADCRate %f DataType ", s.SonarOn, snapshot.PingNumber[c],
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
            out += Format("%d ", s.DataType);
            break;
        }
        if (s.RangeOrRate != 0)
            out += Format("Range %7.2f M", static_cast<double>(s.PingRate));
        else
            out += Format("Rate %7.2f pps ", static_cast<double>(s.PingRate));
        out += Format("Trigger %d ", s.Trigger);
    }
    // The special options word sets the sonar's input multiplexer.
    out += Format("\n   ADC : Delay %2.0f Depth %2.0f Decimation %d %d Mux %x Gain ", static_cast<double>(s.ADCDelay),
                  static_cast<double>(s.ADCDepth), s.ADCFrameDecimator, s.ADCPixelDecimator,
                  static_cast<unsigned>(s.SpecialOptions));
    const int inputs = std::clamp(s.InputChannels, 0, SubsystemSettings::Channels);
    for (int j = 0; j < inputs; ++j) {
        const int channel = SnapshotChannel(std::int64_t{s.SubsystemChannelOffset} + j);
        if (channel < 0)
            continue;
        const auto k = static_cast<std::size_t>(j);
        if (s.AGC[k] != 0)
            out += "AGC=>";
        else
            out += Format("%2.0f=>", static_cast<double>(s.ADCGain[k]));
        out += Format("%d ", snapshot.ADCGain[static_cast<std::size_t>(channel)]);
    }
    out += "\n   DAC : ";
    out += Format("DACGain %7.1f of", static_cast<double>(s.OverallPulsePower));
    const int transducers = std::clamp(s.Transducers, 0, SubsystemSettings::Channels);
    for (int j = 0; j < transducers; ++j)
        out += Format("%7.1f ", static_cast<double>(s.PulsePower[static_cast<std::size_t>(j)]));
    out += Format("Pulse %s \n", s.Pulse.c_str());
    return out;
}

std::string FormatLogGpsLine(const SonarStatusSnapshot& snapshot, int mark)
{
    return Format("GPS    : %s %s %s Mark %d\n", snapshot.TimeText.c_str(), snapshot.PositionText.c_str(),
                  snapshot.SpeedText.c_str(), mark);
}

std::string FormatLogSensorsLine(const SonarStatusSnapshot& snapshot)
{
    return Format("Sensors: %s Depth %7.2f Pressure %7.2f\n", snapshot.AttitudeText.c_str(),
                  snapshot.DepthmM / 1000.0, snapshot.PressurePSI1000 / 1000.0);
}

MessageLog::HeaderStatusLines FormatLogStatusLines(const SonarStatusSnapshot& snapshot,
                                                   const std::vector<SubsystemSettings>& subsystems, int mark)
{
    MessageLog::HeaderStatusLines lines;
    lines.gps = FormatLogGpsLine(snapshot, mark);
    for (std::size_t i = 0; i < subsystems.size(); ++i)
        lines.sonarsAndSensors += FormatLogSonarLines(static_cast<int>(i), subsystems[i], snapshot);
    lines.sonarsAndSensors += FormatLogSensorsLine(snapshot);
    return lines;
}

} // namespace vantu
