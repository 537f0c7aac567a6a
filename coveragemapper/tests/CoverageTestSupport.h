/*
 * Builds test inputs in memory: a raw coverage record from a RecordSpec, whose defaults a test
 * overrides only where it matters, and a target node whose body is encoded from its own summary.
 * Both use the layout and writers of the core headers, so the bytes follow the definitions there.
 */
#pragma once
// Records and targets as the topside and the target logger send them.

#include "core/CoverageRecordLayout.h"
#include "core/LittleEndian.h"
#include "core/TargetSummary.h"
#include "coveragemapper/CoverageStore.h"

#include <memory>
#include <string>

namespace coveragemapper::test {

struct RecordSpec {
    float fishLon = 60.0f, fishLat = 3000.0f;  // minutes
    float heading = 0.0f;
    float groundRange = 50.0f;
    float speed = 5.0f;
    float shipLon = 60.0f, shipLat = 3000.0f;
    std::uint16_t units = 2;
    std::uint16_t subsystem = 20;
};

inline CoverageRecordBytes MakeRecord(const RecordSpec& s)
{
    using L = nerivade::CoverageRecordLayout;
    // Zeroed first, so bytes that no write below covers read as 0.
    CoverageRecordBytes r{};
    std::span<std::uint8_t> b(r);
    nerivade::LeWriteFloat(b, L::Heading, s.heading);
    nerivade::LeWriteFloat(b, L::GroundRange, s.groundRange);
    nerivade::LeWriteFloat(b, L::Speed, s.speed);
    nerivade::LeWriteFloat(b, L::FishLongitude, s.fishLon);
    nerivade::LeWriteFloat(b, L::FishLatitude, s.fishLat);
    nerivade::LeWriteFloat(b, L::ShipLongitude, s.shipLon);
    nerivade::LeWriteFloat(b, L::ShipLatitude, s.shipLat);
    nerivade::LeWrite16(b, L::CoordUnits, s.units);
    nerivade::LeWrite16(b, L::Subsystem, s.subsystem);
    return r;
}

inline std::unique_ptr<TargetNode> MakeTarget(int number, double latMinutes, double lonMinutes, int tag = 0,
                                              const std::string& remarks = "wreck", std::int16_t units = 2)
{
    auto node = std::make_unique<TargetNode>();
    nerivade::TargetSummary& s = node->summary;
    s.sequenceNumber = 7;
    s.targetNumber = number;
    s.revision = 1;
    // Stored in ten-thousandths of a minute: a latitude of 3000.0 minutes (50 degrees) becomes
    // 30000000.
    s.x = lonMinutes * 10000.0;
    s.y = latMinutes * 10000.0;
    s.units = units;
    s.tag = static_cast<std::uint8_t>(tag);
    s.SetRemarks(remarks);
    s.SetFilePath("/data/targets/T" + std::to_string(number) + ".tgt");
    // Encoded last: a summary field changed after this call would differ from the body until Write
    // runs again.
    s.Write(node->body);
    return node;
}

} // namespace coveragemapper::test
