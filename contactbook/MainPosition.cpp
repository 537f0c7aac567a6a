/*
 * Copies the main window's placement between the record and its settings section by walking one
 * table, so that reading and writing use the same keys.
 */
#include "contactbook/MainPosition.h"

#include "core/SettingsSection.h"

namespace contactbook {

namespace {

struct Key {
    const char* name;
    int MainPosition::*field;
};
constexpr Key kKeys[] = {
    {"length", &MainPosition::length}, {"flags", &MainPosition::flags}, {"status", &MainPosition::status},
    {"minX", &MainPosition::minX},     {"minY", &MainPosition::minY},   {"maxX", &MainPosition::maxX},
    {"maxY", &MainPosition::maxY},     {"left", &MainPosition::left},   {"top", &MainPosition::top},
    {"right", &MainPosition::right},   {"bottom", &MainPosition::bottom},
};

} // namespace

void MainPosition::Load()
{
    // A missing key takes a fresh record's value. With nothing stored, left and right are both -1,
    // so HasNormalRect is false and the placement is not applied.
    const MainPosition defaults;
    nerivade::SettingsSection h;
    nerivade::SettingsOpenSection(h, Section);
    for (const Key& k : kKeys)
        this->*k.field = nerivade::SettingsReadInt(h, k.name, defaults.*k.field);
}

void MainPosition::Save() const
{
    nerivade::SettingsSection h;
    nerivade::SettingsOpenSection(h, Section);
    for (const Key& k : kKeys)
        nerivade::SettingsWriteInt(h, k.name, this->*k.field);
}

} // namespace contactbook
