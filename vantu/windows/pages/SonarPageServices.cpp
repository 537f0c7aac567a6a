/*
 * Builds the rate and channel text of a sonar page and writes it into three controls, and turns
 * float gains into whole combo values. ShowSonarStatusLines reads the subsystem's settings and one
 * status snapshot, passes the channel count and offset to ChannelStatusLines, and hands each
 * resulting text to a helper that skips controls already showing it. The sonar pointer must be set
 * before that call, while a missing configuration gives system type 0 and a missing status
 * function an empty snapshot.
 */
#include "vantu/windows/pages/SonarPageServices.h"

#include "platform/ui/Dialog.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vantu {

namespace {

constexpr int kFirstLineChannels = 3;
enum : int { IdRateLine = 1020, IdChannelLine1 = 1223, IdChannelLine2 = 1225 };

void ShowIfDifferent(platform::ui::Dialog& page, int id, const std::string& text)
{
    if (page.GetDlgItemText(id) != text)
        page.SetDlgItemText(id, text);
}

} // namespace

int SonarPageServices::SystemType() const { return config ? config->ConfigurationType.load() : 0; }

std::pair<std::string, std::string> ChannelStatusLines(const SonarStatusSnapshot& status, int inputChannels,
                                                       int channelOffset)
{
    std::pair<std::string, std::string> lines;
    for (int i = 0; i < inputChannels; ++i) {
        const int channel = channelOffset + i;
        if (channel < 0 || channel >= SonarStatusSnapshot::Channels)
            break;
        const auto c = static_cast<std::size_t>(channel);
        // The first channel with ping number 0 ends both lines; it is not skipped, so later
        // channels stay unlisted even if they have pings.
        if (status.PingNumber[c] == 0)
            break;
        char text[64];
        // The ping shows its last digit only: ping 127 appears as P:7.
        std::snprintf(text, sizeof text, "(P:%d G:%d MX:%d) ", static_cast<int>(status.PingNumber[c] % 10),
                      status.ADCGain[c], status.ADCMax[c]);
        (i < kFirstLineChannels ? lines.first : lines.second) += text;
    }
    return lines;
}

void ShowSonarStatusLines(platform::ui::Dialog& page, const SonarPageServices& services, int sonarIndex)
{
    ShowIfDifferent(page, IdRateLine, services.sonar->FormatRateText(sonarIndex));
    const SubsystemSettings s = services.sonar->GetSettings(sonarIndex);
    const SonarStatusSnapshot status = services.status ? services.status() : SonarStatusSnapshot{};
    const auto lines = ChannelStatusLines(status, s.InputChannels, s.SubsystemChannelOffset);
    ShowIfDifferent(page, IdChannelLine1, lines.first);
    ShowIfDifferent(page, IdChannelLine2, lines.second);
}

std::int32_t GainAsChoice(float gain)
{
    // NaN alone differs from itself. It has to leave here, since it would fail both range tests
    // and reach a cast with no defined result.
    if (!(gain == gain))
        return 0;
    const double t = std::trunc(double(gain));
    // A double holds each 32-bit integer exactly, so the limits compare without rounding: 3e9
    // gives 2147483647, and -2.7 gives -2.
    if (t >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (t <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

} // namespace vantu
