/*
 * Holds the settings, stored graph records and layer results of the sediment classification, and
 * computes those results from the marked entries of the trace cache. Start-up phase 0 creates the
 * processor and puts it on the data hub before the window hooks hear of the phase. Settings are
 * copied in and out under settingsLock_, with a count that tells a reader when its copy is stale;
 * the cache and the results are worked on under lock_. Attenuation is derived from the two echo
 * results, so those must be computed first.
 */
#include "vantu/extensions/SedClassIF.h"

#include "core/acquisition/NetworkLinks.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/extensions/SedClassProc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vantu {

using namespace nerivade;

namespace {

// Graph 2 is stored under "Plots2". Loading and saving both build the key here, so after a change
// of format records saved before are no longer found.
std::string PlotKey(int graph)
{
    char key[16];
    std::snprintf(key, sizeof key, "Plots%d", graph);
    return key;
}

} // namespace

SedClassIF::SedClassIF(Services services) : services_(services) {}

SedClassIF::~SedClassIF()
{
    // A hub of the caller's outlives its extension and may still run; the
    // program's own hub has stopped before its extensions go at exit.
    if (processor_ && registered_ && services_.dataHub)
        services_.dataHub->RemoveObserver(processor_.get());
}

SedClassIF& SedClassIF::Instance()
{
    // Built on the first call, with null services, so DataHub() and Displays() fall back to the
    // program's own objects.
    static SedClassIF extension;
    return extension;
}

MessageProcessor& SedClassIF::DataHub() const
{
    return services_.dataHub ? *services_.dataHub : NetworkLinks::Instance().DataHub();
}

DisplayParameterStore& SedClassIF::Displays() const
{
    return services_.displays ? *services_.displays : DisplayParameterStore::Instance();
}

void SedClassIF::LoadSettings()
{
    SettingsSection s;
    SettingsOpenSection(s, Section);
    SedClassProcessingSettings processing;
    SedClassDisplaySettings display;
    processing.Load(s);
    display.Load(s);
    // Going through the setters raises both change counts, which is how readers notice that the
    // settings were replaced.
    SetProcessingSettings(processing);
    SetDisplaySettings(display);
    for (int graph = 0; graph < Graphs; ++graph) {
        int count = 0;
        const std::uint8_t* bytes = SettingsReadBytes(s, PlotKey(graph), nullptr, 0, count);
        // The copy below relies on the exact length, so a missing record or one of another size is
        // passed over and the graph keeps what it had.
        if (!bytes || count != PlotBytes)
            continue;
        PlotRecord record{};
        std::memcpy(record.data(), bytes, PlotBytes);
        {
            std::lock_guard lock(settingsLock_);
            plots_[static_cast<std::size_t>(graph)] = record;
            plotLoaded_[static_cast<std::size_t>(graph)] = true;
        }
        // Called with settingsLock_ released: that mutex is not recursive, so a hook calling
        // GetPlotRecord under it would deadlock.
        if (hooks_.graphLoaded)
            hooks_.graphLoaded(graph, record);
    }
}

void SedClassIF::SaveSettings()
{
    SettingsSection s;
    SettingsOpenSection(s, Section);
    GetProcessingSettings().Save(s);
    GetDisplaySettings().Save(s);
    // Without the hook the graph records are not written; plots_ holds what was last loaded, not
    // what a page shows now.
    if (!hooks_.graphToSave)
        return;
    for (int graph = 0; graph < Graphs; ++graph) {
        PlotRecord record{};
        if (hooks_.graphToSave(graph, record))
            SettingsWriteBytes(s, PlotKey(graph), record.data(), PlotBytes);
    }
}

void SedClassIF::OnStartupPhase(int phase)
{
    // The two tests keep a repeated phase 0 from replacing a processor the hub still points to and
    // from registering it twice.
    if (phase == 0 && !processor_)
        processor_ = std::make_unique<SedClassProc>(*this);
    if (phase == 0 && !registered_) {
        DataHub().AddObserver(processor_.get());
        registered_ = true;
    }
    if (hooks_.onStartupPhase)
        hooks_.onStartupPhase(phase);
}

void SedClassIF::SetWindowHooks(WindowHooks hooks) { hooks_ = std::move(hooks); }

SedClassProcessingSettings SedClassIF::GetProcessingSettings() const
{
    std::lock_guard lock(settingsLock_);
    return processing_;
}

SedClassDisplaySettings SedClassIF::GetDisplaySettings() const
{
    std::lock_guard lock(settingsLock_);
    return display_;
}

void SedClassIF::SetProcessingSettings(const SedClassProcessingSettings& settings)
{
    std::lock_guard lock(settingsLock_);
    processing_ = settings;
    // Runs -1, 1, 2, 3: the first change skips 0, so -1 stays the sign of settings never set.
    processingChangeCount_ = processingChangeCount_ < 0 ? 1 : processingChangeCount_ + 1;
}

void SedClassIF::SetDisplaySettings(const SedClassDisplaySettings& settings)
{
    std::lock_guard lock(settingsLock_);
    display_ = settings;
    displayChangeCount_ = displayChangeCount_ < 0 ? 1 : displayChangeCount_ + 1;
}

int SedClassIF::GetProcessingChangeCount() const
{
    std::lock_guard lock(settingsLock_);
    return processingChangeCount_;
}

int SedClassIF::GetDisplayChangeCount() const
{
    std::lock_guard lock(settingsLock_);
    return displayChangeCount_;
}

bool SedClassIF::GetPlotRecord(int graph, PlotRecord& record) const
{
    if (graph < 0 || graph >= Graphs)
        return false;
    std::lock_guard lock(settingsLock_);
    if (!plotLoaded_[static_cast<std::size_t>(graph)])
        return false;
    record = plots_[static_cast<std::size_t>(graph)];
    return true;
}

const SedClassLayerResult* SedClassIF::GetLayerResult(int index) const
{
    if (index < 0 || index >= static_cast<int>(results_.size()))
        return nullptr;
    const SedClassLayerResult& r = results_[static_cast<std::size_t>(index)];
    // Points into results_, whose bands the next computation replaces; keep the lock for as long
    // as the pointer is used.
    return r.updateCount < 0 ? nullptr : &r;
}

void SedClassIF::ComputeLayerStatistics(int index)
{
    // Both settings are copied before lock_ is taken, so the two mutexes are not nested here and
    // one band count holds for the whole run.
    const int bands = GetProcessingSettings().Bands;
    const int soundSpeed = GetDisplaySettings().SedimentSoundSpeed;
    if (index < 0 || index > 2 || bands < 2 || bands > SedClassProcessingSettings::MaxBands)
        return;
    std::lock_guard lock(lock_);
    SedClassLayerResult& r = results_[static_cast<std::size_t>(index)];
    std::vector<float> values(static_cast<std::size_t>(bands), 0.0f);
    if (index == Attenuation) {
        const SedClassLayerResult& seabed = results_[SeabedEcho];
        const SedClassLayerResult& layer = results_[LayerEcho];
        for (int j = 0; j < bands; ++j) {
            const auto u = static_cast<std::size_t>(j);
            // A result computed for fewer bands, or not yet at all, reads as 0 for the missing
            // ones. Echoes of 1000 and 100 give 20 x log10(0.1) = -20 dB.
            const float a = u < seabed.bands.size() ? seabed.bands[u] : 0.0f;
            const float b = u < layer.bands.size() ? layer.bands[u] : 0.0f;
            // Without an echo of either layer there is no attenuation to give.
            values[u] = a > 0 && b > 0 ? static_cast<float>(20.0 * std::log10(static_cast<double>(b) / a))
                                       : NoAttenuation;
        }
        r.value = seabed.value;
    } else {
        int count = 0;
        double thickness = 0;
        std::vector<double> sums(static_cast<std::size_t>(bands), 0.0);
        float rate = 0;
        for (int age = 0; age < StatisticsAges; ++age) {
            SedClassTrace e(nullptr);
            if (!cache_.Get(age, e))
                break;
            // The newest entry's rate converts the thickness of all of them, even when that entry
            // itself carries no marks.
            if (age == 0)
                rate = e.Rate();
            const int n = e.BlockLength();
            const int m0 = e.Mark(0), m1 = e.Mark(1);
            // Both marks are required even for a single echo, so the seabed and the layer are
            // averaged over the same pings. A mark of 0 means unset.
            if (m0 <= 0 || m0 >= n || m1 <= 0 || m1 >= n)
                continue;
            const int m = e.Mark(index);
            ++count;
            thickness += m1 - m0;
            // The entry's own blocks: a setting changed since may ask for more.
            const int entryBands = std::min(bands, e.BlockCount() - 1);
            // Block 0 is the full band, so band j lies in block j + 1. Powers are summed, not
            // amplitudes.
            for (int j = 0; j < entryBands; ++j)
                sums[static_cast<std::size_t>(j)] += std::norm(e.Value(j + 1, m));
        }
        // The factor 0.5 takes the two-way travel back to a distance: a mean of 200 samples
        // between the marks at a rate of 10000 and 1500 m/s gives 15 m.
        r.value = count > 0 && rate > 0 && std::isfinite(rate)
                      ? static_cast<float>(thickness / count / rate * soundSpeed * 0.5)
                      : 0.0f;
        // Root of the mean power: magnitudes 3 and 4 give 3.54. One marked ping yields a thickness
        // but zero bands, which the attenuation then shows as NoAttenuation.
        for (int j = 0; j < bands; ++j)
            values[static_cast<std::size_t>(j)] =
                count >= 2 ? static_cast<float>(std::sqrt(sums[static_cast<std::size_t>(j)] / count)) : 0.0f;
    }
    r.bands = std::move(values);
    r.updateCount = r.updateCount < 0 ? 1 : r.updateCount + 1;
}

int SedClassIF::GetLayerBandValues(std::span<float> values, std::uint32_t pingNumber, int age)
{
    std::fill(values.begin(), values.end(), 0.0f);
    std::lock_guard lock(lock_);
    // An entry's age grows with every new ping, so the caller's age may be slightly out; the ping
    // number decides among the eight ages tried.
    for (int a = age - 4; a <= age + 3; ++a) {
        SedClassTrace e(nullptr);
        if (!cache_.Get(a, e) || e.PingNumber() != pingNumber)
            continue;
        const int n = e.BlockLength();
        const int blocks = std::min(e.BlockCount(), SedClassTrace::MaxBlocks);
        int nonZero = 0;
        for (int k = 0; k < 2; ++k) {
            const int mark = e.Mark(k);
            if (mark <= 0 || mark >= n)
                continue;
            for (int j = 0; j < blocks; ++j) {
                // With 9 blocks the seabed fills 0 .. 8 and the layer 9 .. 17. What falls beyond
                // the caller's span is dropped and not counted.
                const std::size_t at = static_cast<std::size_t>(j + k * blocks);
                if (at >= values.size())
                    continue;
                values[at] = static_cast<float>(std::abs(e.Value(j, mark)) / 32767.0);
                nonZero += values[at] != 0.0f;
            }
        }
        // Also 0 when the ping was found but neither mark is set.
        return nonZero;
    }
    return 0;
}

} // namespace vantu
