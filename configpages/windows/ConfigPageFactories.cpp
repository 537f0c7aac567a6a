/*
 * Registers a factory under a name for each configuration dialog; no dialog is built until its
 * factory is called. The factories hold copies of one shared pointer, which keeps the services
 * alive as long as a factory exists. The dialogs are handed a plain reference, so that pointer is
 * what their access to the services rests on.
 */
#include "configpages/windows/ConfigPageFactories.h"

#include "configpages/windows/ConfigAlerts.h"
#include "configpages/windows/ConfigSerial.h"
#include "configpages/windows/LaybackConfiguration.h"
#include "configpages/windows/configDisplay.h"
#include "configpages/windows/configNav.h"
#include "configpages/windows/configNetwork.h"
#include "configpages/windows/configPrintMP.h"
#include "configpages/windows/configRecord.h"
#include "configpages/windows/configTowVehicle.h"
#include "configpages/windows/couplingConfiguration.h"
#include "mainframe/MainFrameDialogs.h"

namespace nerivade {

namespace {

// T must derive from FrameDialog and be constructible from the services alone. The int a factory
// receives is left unnamed, as these dialogs do not use it.
template <class T>
void Add(MainFrameDialogs& dialogs, const char* name, const std::shared_ptr<const ConfigPageServices>& services)
{
    dialogs.Register(name, [services](int) -> std::unique_ptr<FrameDialog> { return std::make_unique<T>(*services); });
}

}  // namespace

// The name is a string apart from the type, and the compiler does not check that the two agree.
// When adding a dialog, see that the name is the one it is looked up by.
void RegisterConfigPages(MainFrameDialogs& dialogs, std::shared_ptr<const ConfigPageServices> services)
{
    Add<configDisplaySS>(dialogs, "configDisplaySS", services);
    Add<configDisplaySibb>(dialogs, "configDisplaySibb", services);
    Add<configDisplayRulm>(dialogs, "configDisplayRulm", services);
    Add<configDisplayLSS>(dialogs, "configDisplayLSS", services);
    Add<configDisplayGeo>(dialogs, "configDisplayGeo", services);
    Add<configDisplaySB>(dialogs, "configDisplaySB", services);
    Add<configDisplayIMP>(dialogs, "configDisplayIMP", services);
    Add<configDisplayDYLD>(dialogs, "configDisplayDYLD", services);
    Add<ConfigAlerts>(dialogs, "ConfigAlerts", services);
    Add<ConfigSerial>(dialogs, "ConfigSerial", services);
    Add<ConfigSerialC>(dialogs, "ConfigSerialC", services);
    Add<configNav>(dialogs, "configNav", services);
    Add<CNavOffsetsConfig>(dialogs, "CNavOffsetsConfig", services);
    Add<ASLSensorOffsets>(dialogs, "ASLSensorOffsets", services);
    Add<configNavOut>(dialogs, "configNavOut", services);
    Add<LaybackConfiguration>(dialogs, "LaybackConfiguration", services);
    Add<configTowVehicle>(dialogs, "configTowVehicle", services);
    Add<configTarget2>(dialogs, "configTarget2", services);
    Add<configPrintMP>(dialogs, "configPrintMP", services);
    // Written out instead of going through Add, because this constructor also takes the channel.
    // The channel arrives with the factory call, so one registration serves different channels.
    dialogs.Register("configImageCapture", [services](int channel) -> std::unique_ptr<FrameDialog> {
        return std::make_unique<configImageCapture>(*services, channel);
    });
    Add<configNetwork>(dialogs, "configNetwork", services);
    Add<configTimeSet>(dialogs, "configTimeSet", services);
    Add<configRecord>(dialogs, "configRecord", services);
    Add<configRecordGeo>(dialogs, "configRecordGeo", services);
    Add<configRecordSBPP>(dialogs, "configRecordSBPP", services);
    Add<couplingConfiguration>(dialogs, "couplingConfiguration", services);
    Add<loneCouplingConfiguration>(dialogs, "loneCouplingConfiguration", services);
    Add<couplingConfigurationJorv>(dialogs, "couplingConfigurationJorv", services);
}

}  // namespace nerivade
