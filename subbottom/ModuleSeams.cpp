/*
 * Keeps one atomic pointer per module, each starting at an inert object, so the accessors can
 * dereference without a null check. Registering does not pass ownership: the object must outlive
 * every reference already handed out.
 */
#include "subbottom/ModuleSeams.h"

#include <atomic>

namespace subbottom {

namespace {

StorageState inertStorage;
PrinterOutput inertPrinter;
StatusAlerts inertStatus;
std::atomic<StorageState*> storage{&inertStorage};
std::atomic<PrinterOutput*> printer{&inertPrinter};
std::atomic<StatusAlerts*> status{&inertStatus};

} // namespace

StorageState& Storage() { return *storage.load(); }
PrinterOutput& Printer() { return *printer.load(); }
StatusAlerts& Status() { return *status.load(); }
void RegisterStorage(StorageState* s) { storage.store(s ? s : &inertStorage); }
void RegisterPrinter(PrinterOutput* p) { printer.store(p ? p : &inertPrinter); }
void RegisterStatus(StatusAlerts* s) { status.store(s ? s : &inertStatus); }

} // namespace subbottom
