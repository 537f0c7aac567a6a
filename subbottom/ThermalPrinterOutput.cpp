/*
 * Adapts the thermal printer to the program: it supplies the functions the printer reads its data
 * through, keeps the print settings per slot and passes pings on. Only slot 0 has a printer behind
 * it; other slots are stored and saved but report an empty status. Start loads the settings once,
 * and each load or change of slot 0 is offered to the printer, which takes it at its next ping.
 * lock_ guards the settings and the model list, while the ping path does not take it.
 */
#include "subbottom/ThermalPrinterOutput.h"

#include "core/ChangeCount.h"
#include "core/acquisition/MessageLog.h"
#include "platform/profile/Profile.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/DisplayRecord.h"
#include "subbottom/GeneralSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace subbottom {

namespace {

std::array<std::string, 3> HeaderTexts(const DisplayRecord& record)
{
    // The header counts days within the year, so the month comes back as the result and the day
    // through the third argument.
    const nerivade::SonarDataHeader& h = record.header;
    char time[64];
    int day = 0;
    const int month = nerivade::TimeDayOfYearToMonthDay(h.Day, h.Year, day);
    std::snprintf(time, sizeof time, "%02d/%02d/%04d %02d:%02d:%02d", month, day, static_cast<int>(h.Year),
                  static_cast<int>(h.Hour), static_cast<int>(h.Minute), static_cast<int>(h.Second));
    char position[80];
    // Unit 2 holds ten-thousandths of an arc minute. A GroupCoordY of 32345678 is 3234.5678
    // minutes, so 53 whole degrees and a remainder of 54.5678, printed as "N53 54.5678". The sign
    // goes into the letter, hence the absolute values.
    if (h.CoordUnits == 2) {
        const double lat = h.GroupCoordY / 10000.0 / 60.0, lon = h.GroupCoordX / 10000.0 / 60.0;
        std::snprintf(position, sizeof position, "%c%02d %07.4f %c%03d %07.4f", lat < 0 ? 'S' : 'N',
                      static_cast<int>(std::abs(lat)), std::fmod(std::abs(h.GroupCoordY / 10000.0), 60.0),
                      lon < 0 ? 'W' : 'E', static_cast<int>(std::abs(lon)),
                      std::fmod(std::abs(h.GroupCoordX / 10000.0), 60.0));
    } else {
        // The same raw 1234567 prints as 123456.7 under unit 3 and as 1234.6 under the others.
        const double scale = h.CoordUnits == 3 ? 0.1 : 0.001;
        std::snprintf(position, sizeof position, "X %.1f Y %.1f", h.GroupCoordX * scale, h.GroupCoordY * scale);
    }
    char course[48];
    std::snprintf(course, sizeof course, "C:%03d S:%4.1f", static_cast<int>(h.NMEACourse), h.NMEASpeed * 0.1);
    return {time, position, course};
}

} // namespace

PrinterSources ProgramPrinterSources()
{
    PrinterSources s;
    // The display thread's own copies of the channel records, refreshed by
    // change count under the store's lock.
    auto copies = std::make_shared<std::array<DisplayProcessingParameters, PrintSettings::Displays>>();
    // Copies of this function share one array through the pointer, so the printer's copy of the
    // sources and the owner's refresh the same records. An index outside 0..2 is clamped, not
    // refused.
    s.display = [copies](int d) {
        DisplayProcessingParameters& copy = (*copies)[static_cast<std::size_t>(std::clamp(d, 0, 2))];
        DisplayParameterStore::Instance().CopyIfChanged(copy, d);
        return copy;
    };
    s.waterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
    s.altitudeSource = [] { return GeneralSettings::Instance().Get().AltitudeSource; };
    s.playbackRunning = [] { return Storage().IsPlaybackRunning(); };
    s.programRunning = [] { return ConfigurationFileManager::Instance().GetRunningCounter() != 0; };
    s.statusTexts = HeaderTexts;
    s.log = [](const std::string& line) { vantu::MessageLog::Instance().AddLine(line); };
    s.fileName = [] {
        const StorageState::FileStatus f = Storage().GetFileStatus();
        if (f.playbackState == 1)
            return f.playbackPath;
        return f.recordState != 0 ? std::string("NO FILE") : f.baseName;
    };
    return s;
}

ThermalPrinterOutput& ThermalPrinterOutput::Instance()
{
    static ThermalPrinterOutput output(ProgramPrinterSources());
    return output;
}

// The printer is built from the member, because the parameter has already been moved from.
// sources_ must therefore be declared before printer_ in the class.
ThermalPrinterOutput::ThermalPrinterOutput(PrinterSources sources)
    : sources_(std::move(sources)), printer_(std::make_unique<ThermalPrinter>(0, sources_))
{
}

ThermalPrinterOutput::~ThermalPrinterOutput()
{
    // The seam never points at a printer that is gone.
    if (&subbottom::Printer() == this)
        RegisterPrinter(nullptr);
    Stop();
}

void ThermalPrinterOutput::Start()
{
    // fetch_or returns the bits as they were, so of several callers only the first goes on to
    // load.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
}

void ThermalPrinterOutput::Stop()
{
    if (printer_)
        printer_->Stop();
}

void ThermalPrinterOutput::LoadSettings()
{
    std::vector<std::string> models = platform::profile::GetPrivateProfileSectionNames(sources_.capabilityFile);
    // The file's section list as a 2000-byte double-zero list holds.
    std::size_t bytes = 1;
    // The count starts at 1 for the list's closing zero, and each name costs its length plus one.
    // With 2000 bytes, 199 names of nine characters fit (1991) and the next would make 2001. The
    // first name that does not fit ends the list, even if a later one is shorter.
    std::size_t keep = 0;
    while (keep < models.size() && bytes + models[keep].size() + 1 <= SectionNamesMax)
        bytes += models[keep++].size() + 1;
    models.resize(keep);
    std::lock_guard hold(lock_);
    models_ = models;
    for (int i = 0; i < Slots; ++i) {
        PrintSettings& s = settings_[static_cast<std::size_t>(i)];
        s.Load(i);
        // A stored model that is not in the shortened list becomes the first one. With an empty
        // list the stored name stays, so a missing capability file does not erase the choice.
        if (!models_.empty() && std::find(models_.begin(), models_.end(), s.Printer) == models_.end())
            s.Printer = models_.front();
    }
    flags_ |= Loaded;
    printer_->OfferSettings(settings_[0]);
}

void ThermalPrinterOutput::SaveSettings()
{
    // Saving before a load would overwrite the stored settings with defaults.
    if (!(flags_.load() & Loaded))
        return;
    std::lock_guard hold(lock_);
    for (int i = 0; i < Slots; ++i)
        settings_[static_cast<std::size_t>(i)].Save(i);
}

int ThermalPrinterOutput::GetSettings(int slot, PrintSettings& out)
{
    if (slot < 0 || slot >= Slots)
        return 0;
    std::lock_guard hold(lock_);
    return nerivade::CopyIfChanged(settings_[static_cast<std::size_t>(slot)], out);
}

void ThermalPrinterOutput::SetSettings(int slot, PrintSettings settings)
{
    if (slot < 0 || slot >= Slots)
        return;
    // Copies exist for -2..-9 only; a wider value would print one.
    settings.Decimation = std::clamp(settings.Decimation, PrintSettings::MinDecimation, PrintSettings::MaxDecimation);
    if (settings.Printer.size() > PrintSettings::PrinterNameMax)
        settings.Printer.resize(PrintSettings::PrinterNameMax);
    std::lock_guard hold(lock_);
    PrintSettings& s = settings_[static_cast<std::size_t>(slot)];
    // The count continues from the caller's copy, so that copy must come from the current
    // settings: 7 becomes 8, and readers comparing counts see a change.
    settings.ChangeCount += 1;
    s = settings;
    if (slot == 0)
        printer_->OfferSettings(s);
}

std::array<int, 7> ThermalPrinterOutput::GetPrinterStatus(int slot) const
{
    if (slot != 0 || !printer_)
        return {};
    const ThermalPrinter::Status s = printer_->GetStatus();
    return {0, 0, 0, s.bannerCounter, s.printed, s.waiting, s.failed};
}

int ThermalPrinterOutput::BannerProgressPercent(int slot) const
{
    if (slot != 0 || !printer_)
        return 0;
    const ThermalPrinter::Status s = printer_->GetStatus();
    // Before the first block the counter stands above the period.
    if (s.bannerCounter > s.period || s.period <= 0)
        return 0;
    // Whole percent, rounded down: 105 lines of a 420-line period give 25.
    return s.bannerCounter * 100 / s.period;
}

std::vector<std::string> ThermalPrinterOutput::PrinterModels()
{
    std::lock_guard hold(lock_);
    return models_;
}

void ThermalPrinterOutput::OnPing(const DisplayRecord& record) { printer_->OnPing(record); }

void ThermalPrinterOutput::Toggle()
{
    PrintSettings s;
    {
        // The lock covers only the copy, since SetSettings takes lock_ itself.
        std::lock_guard hold(lock_);
        s = settings_[0];
    }
    // A printer without a model stays off.
    s.Enabled = s.Printer.empty() ? 0 : 1 - s.Enabled;
    SetSettings(0, s);
}

bool ThermalPrinterOutput::IsEnabled() const
{
    std::lock_guard hold(lock_);
    return settings_[0].Enabled != 0;
}

} // namespace subbottom
