#pragma once
// The self tests of the sonar diagnostics window: one row per test with its
// Run button, result static and request, and the text a stored result shows.

#include <array>
#include <string>

namespace nerivade {

struct DiagnosticRow {
    int runId;
    const char* label;
    int resultId;
    int test;
    int subsystemNumber;  // of the request
    int subsystemIndex;   // of the stored result
    int channel;
    int requests;         // the transducer rows send five, 50 ms apart
};

const std::array<DiagnosticRow, 7>& DiagnosticRows();
constexpr int kAllDiagnosticsRunId = 1368;

struct DiagnosticResultText {
    std::string text;
    int failed;  // 1 failed, 0 not failed, -1 left as it is
};

// The text of a result: 0 passed, above 0 a failure code, -1 waiting, any
// other negative value not run.
DiagnosticResultText DiagnosticResult(const DiagnosticRow& row, int result);

}  // namespace nerivade
