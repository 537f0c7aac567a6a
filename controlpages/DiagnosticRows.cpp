/*
 * Keeps the fixed table of self tests and turns a stored result code into the text and failed flag
 * for its row.
 */
#include "controlpages/DiagnosticRows.h"

#include <cstdio>

namespace nerivade {

const std::array<DiagnosticRow, 7>& DiagnosticRows()
{
    static const std::array<DiagnosticRow, 7> rows{{
        {1293, "SB Transducer Output", 1300, 0, 0, 0, 0, 1},
        {1294, "SSL Port Transducer Output", 1301, 0, 20, 1, 0, 5},
        {1295, "SSL Starboard Transducer Output", 1302, 0, 20, 1, 1, 5},
        {1303, "Power Amp Loopback", 1307, 1, 0, 0, 0, 1},
        {1304, "Interface Board", 1309, 2, 0, 0, 0, 1},
        {1312, "Health Sensors (e.g. 48 Volt Power)", 1322, 3, 0, 0, 0, 1},
        {1314, "Internal Temperature Sensor", 1325, 4, 0, 0, 0, 1},
    }};
    return rows;
}

DiagnosticResultText DiagnosticResult(const DiagnosticRow& row, int result)
{
    // A zero result reads Run for the rows with result ids 1300 to 1302 and Passed for those from
    // 1307 up.
    if (result == 0)
        return {row.resultId <= 1302 ? "Run" : "Passed", 0};
    if (result > 0) {
        char text[32];
        // The code is shown in upper-case hexadecimal, so 26 ends in 1A.
        std::snprintf(text, sizeof text, "Failed:  %X", static_cast<unsigned>(result));
        return {text, 1};
    }
    if (result == -1)
        return {"", -1};
    return {"Not Run", 0};
}

}  // namespace nerivade
