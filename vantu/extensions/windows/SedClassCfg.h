#pragma once
// The "Sed Class" tab of the "Status And Control" sheet: both settings blocks
// of the sediment classification (processing and display) in edits and the
// oversampling combo, the layer, plot and waterfall choices as a tree of
// check boxes whose colour items the operator recolours, and "Create File",
// which opens the compensation filter generator and makes a filter it wrote
// the pre-filter. The sheet's refresh reloads the page when the extension's
// settings moved.
//
// Tree item data: the five top items -1 .. -5 (layer marks, seabed plot,
// internal layer plot, blended waterfall, separate waterfalls); the colour
// items of the layer marks 0 and 1; the plot colour items 32 + band (seabed)
// and 64 + band (internal layer), band 0 the full band; the band items of
// the two waterfall enables 96 + band and 128 + band.

#include "platform/ui/PropertyPage.h"
#include "vantu/extensions/SedClassSettings.h"
#include "vantu/windows/CfgSheet.h"

#include <cstdint>
#include <functional>

namespace vantu {

class SedClassIF;

class SedClassCfg : public platform::ui::PropertyPage, public CfgExtension {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdPreFilter = 1355, IdChannel = 1356, IdBands = 1357, IdFreq0 = 1358, IdFreqn = 1359, IdBandWidth = 1360,
        IdImpulseOffset = 1361, IdSearchRange = 1362, IdExtraGain = 1363, IdCalibration = 1364,
        IdPressureTime = 1365, IdSwellTime = 1366, IdDispersionRange = 1367, IdChangeColor = 1369,
        IdWindow0 = 1370, IdMatlabFile = 1371, IdWindow1 = 1372, IdSoundSpeed = 1373, IdTree = 1379,
        IdOversampling = 1384, IdCreateFile = 1396,
    };
    enum : int { LayerItems = -1, SeabedPlot = -2, LayerPlot = -3, BlendedEnables = -4, SeparateEnables = -5 };
    static constexpr int BandItemsFirst = 96;
    static constexpr int MaxChildBits = 31;

    explicit SedClassCfg(SedClassIF& extension);
    // The window goes first, so that the focus leaving an edit still finds
    // the whole page.
    ~SedClassCfg() override;

    // CfgExtension.
    platform::ui::PropertyPage* GetPage() override { return this; }
    // While shown: a pending store first, then a reload when either change
    // count moved.
    void Refresh(int reserved, CfgSheet* sheet) override;

    // 1 settings to controls, 0 controls to settings (stored at once, then
    // shown again); returns the changes counted.
    int Exchange(int toControls);
    void BuildTree();
    // 1 flag words to check boxes and colour labels (returns 0); 0 check
    // boxes to flag words, returning the words changed.
    int ExchangeTree(int toTree, SedClassDisplaySettings& display);

    // The colour a tree item's data names in a display block; null for a
    // top item or data beyond the colours.
    static std::int32_t* ItemColor(SedClassDisplaySettings& display, std::intptr_t data);
    // The label of a colour item.
    static std::string ColorItemText(const SedClassDisplaySettings& display, std::intptr_t data);

    // Run when the display settings moved (the waterfall hook's reload).
    std::function<void()> displaySettingsMoved;

protected:
    bool OnInitDialog() override;

private:
    void OnChangeColor();
    void OnCreateFile();

    SedClassIF& extension_;
    int shownProcessing_ = -1;
    int shownDisplay_ = -1;
    int treeBands_ = -1;
    int storePending_ = 0;
};

} // namespace vantu
