#pragma once
// Sediment classification: for every ping of one channel the processor
// (SedClassProc, on the data hub) filters the data into frequency bands and
// keeps the last pings of every band in the trace cache; from the layer marks
// stored there the extension computes per band the echo of the seabed and of
// one internal layer and the attenuation between them.
//
// The extension holds both settings blocks (section "SedClass"), the cache
// and the one lock that guards the cache, its marks and the layer results
// between the processing thread and the user-interface thread. Its pages,
// graphs and display hook live on the window side, which attaches them
// through WindowHooks.

#include "core/acquisition/VantuExtension.h"
#include "vantu/extensions/SedClassSettings.h"
#include "vantu/extensions/SedClassTraceCache.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace vantu {

class DisplayParameterStore;
class MessageProcessor;
class SedClassProc;

struct SedClassLayerResult {
    float value = 0;             // mean layer thickness, m
    std::vector<float> bands;    // per band, Bands long
    std::int32_t updateCount = -1; // -1 until first computed
};

// Where the processor is registered and what it reads; null: the program's
// own.
struct SedClassServices {
    MessageProcessor* dataHub = nullptr;
    DisplayParameterStore* displays = nullptr;
};

class SedClassIF : public VantuExtension {
public:
    static constexpr const char* Section = "SedClass";
    static constexpr int Graphs = 3;
    static constexpr int PlotBytes = 84; // one stored graph settings record
    using PlotRecord = std::array<std::uint8_t, PlotBytes>;
    enum Layer : int { SeabedEcho = 0, LayerEcho = 1, Attenuation = 2 };
    // Ages searched for the layer statistics.
    static constexpr int StatisticsAges = 2000;
    // The "no value" of an attenuation band.
    static constexpr float NoAttenuation = 1000.0f;

    // What the window side attaches (each may stay empty): its pages and
    // display hook at the start-up phases, and the settings records of the
    // graphs page's three graphs while that page exists.
    struct WindowHooks {
        std::function<void(int phase)> onStartupPhase;
        // A record just loaded for graph i; only while the page exists.
        std::function<void(int graph, const PlotRecord&)> graphLoaded;
        // The record of graph i to save; false while there is no page.
        std::function<bool(int graph, PlotRecord&)> graphToSave;
    };

    using Services = SedClassServices;

    explicit SedClassIF(Services services = {});
    ~SedClassIF() override;

    // The program's object.
    static SedClassIF& Instance();

    void LoadSettings() override;
    void SaveSettings() override;
    // 0 creates the processor and registers it once on the data hub; every
    // phase then reaches the window hooks.
    void OnStartupPhase(int phase) override;
    void SetWindowHooks(WindowHooks hooks);

    SedClassProcessingSettings GetProcessingSettings() const;
    SedClassDisplaySettings GetDisplaySettings() const;
    void SetProcessingSettings(const SedClassProcessingSettings& settings);
    void SetDisplaySettings(const SedClassDisplaySettings& settings);
    int GetProcessingChangeCount() const;
    int GetDisplayChangeCount() const;

    // Result 0 .. 2 once computed; null otherwise. Read under Lock().
    const SedClassLayerResult* GetLayerResult(int index) const;
    // Seabed (0) or internal layer (1) echo over the marked cache entries,
    // or (2) the attenuation between them; needs Bands in 2 .. 20, else the
    // results stay as they were. Takes the lock.
    void ComputeLayerStatistics(int index);
    // The seabed and layer amplitude per block (0 the full band) of the
    // cache entry of this ping near `age`: values[j + k x (B + 1)] for mark
    // k, B being the bands of that entry; the number of non-zero values, 0
    // when no entry matched. The values are cleared first. Takes the lock.
    int GetLayerBandValues(std::span<float> values, std::uint32_t pingNumber, int age);

    // The cache, guarded by Lock() (recursive: a holder may call the two
    // functions above).
    SedClassTraceCache& Cache() { return cache_; }
    std::recursive_mutex& Lock() const { return lock_; }

    // The record of graph 0 .. 2 as last loaded; false while none was.
    bool GetPlotRecord(int graph, PlotRecord& record) const;

    // Null before phase 0.
    SedClassProc* Processor() const { return processor_.get(); }
    MessageProcessor& DataHub() const;
    DisplayParameterStore& Displays() const;

private:
    Services services_;
    mutable std::recursive_mutex lock_;
    std::array<SedClassLayerResult, 3> results_;
    std::array<PlotRecord, Graphs> plots_{};
    std::array<bool, Graphs> plotLoaded_{};
    SedClassTraceCache cache_;

    mutable std::mutex settingsLock_;
    SedClassProcessingSettings processing_;
    SedClassDisplaySettings display_;
    int processingChangeCount_ = -1;
    int displayChangeCount_ = -1;

    std::unique_ptr<SedClassProc> processor_;
    bool registered_ = false;
    WindowHooks hooks_;
};

} // namespace vantu
