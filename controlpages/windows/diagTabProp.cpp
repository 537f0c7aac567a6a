/*
 * Builds a panel from the table of diagnostic rows, starts tests from its buttons and shows the
 * results found at each refresh. The row index joins everything: DiagnosticRows()[i] gives the ids
 * and the test, texts_[i] the shown text and failed_[i] the last verdict, so the table may not
 * outgrow those seven-element arrays. Run only sends requests; RefreshResults collects the answers
 * later and Colour paints them.
 */
#include "controlpages/windows/diagTabProp.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "controlpages/DiagnosticRows.h"
#include "core/SonarIF.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Called while the static Template is initialised, so DiagnosticRows() must work before main
// starts.
std::vector<ControlTemplate> Controls()
{
    std::vector<ControlTemplate> c;
    c.push_back(PushButton(kAllDiagnosticsRunId, "Run", 10, 12, 22, 14));
    c.push_back(Label("All Diagnostics", 40, 15, 150, 8));
    int y = 28;
    for (const DiagnosticRow& row : DiagnosticRows()) {
        c.push_back(PushButton(row.runId, "Run", 10, y, 22, 14));
        c.push_back(Label(row.label, 40, y + 3, 160, 8));
        c.push_back(Label(row.resultId, "", 203, y + 3, 78, 8));
        // Row i sits at 28 + 16 * i. The seventh starts at 124 and its button ends at 138, inside
        // the panel height of 156.
        y += 16;
    }
    c.push_back(DefPushButton(IDOK, "Done", 225, 3, 52, 14));
    return c;
}

bool In(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }

}  // namespace

const DialogTemplate diagTabProp::Template{371, "Sonar Diagnostics", 284, 156, kPopupCentred, Controls()};

diagTabProp::diagTabProp(const ControlPanelServices& services) : ControlPanel(Template, services)
{
    const auto& rows = DiagnosticRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        BindClick(rows[i].runId, [this, i] {
            // The old result is cleared and the window updated before the test is requested, so it
            // does not pass for the new one.
            texts_[i].clear();
            UpdateData(false);
            Run(i);
        });
    BindClick(kAllDiagnosticsRunId, [this] {
        for (auto& t : texts_)
            t.clear();
        UpdateData(false);
        for (std::size_t i = 0; i < DiagnosticRows().size(); ++i)
            Run(i);
    });
}

bool diagTabProp::OnInitDialog()
{
    ControlPanel::OnInitDialog();
    const int t = Services().SystemType();
    // Types in neither list keep all their buttons enabled.
    if (In(t, {1, 10, 12, 13, 16, 18, 20, 26, 27, 28, 30, 33, 34, 37, 38, 41, 42, 45, 46})) {
        GetDlgItem(1293).EnableWindow(false);
        GetDlgItem(1303).EnableWindow(false);
    } else if (In(t, {5, 17, 19, 48, 49})) {
        GetDlgItem(1294).EnableWindow(false);
        GetDlgItem(1295).EnableWindow(false);
    }
    return true;
}

void diagTabProp::DoDataExchange(DataExchange& dx)
{
    const auto& rows = DiagnosticRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        dx.Text(rows[i].resultId, texts_[i]);
}

void diagTabProp::Run(std::size_t i)
{
    const DiagnosticRow& row = DiagnosticRows()[i];
    for (int n = 0; n < row.requests; ++n) {
        Sonar().RunDiagnostic(row.test, row.subsystemNumber, row.channel);
        // Repeated requests are spaced out, and the wait blocks the caller: three requests take at
        // least 150 ms.
        if (row.requests > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void diagTabProp::RefreshResults()
{
    const auto& rows = DiagnosticRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiagnosticResultText r =
            DiagnosticResult(rows[i], Sonar().GetDiagnosticResult(rows[i].test, rows[i].subsystemIndex, rows[i].channel));
        texts_[i] = r.text;
        // A negative value carries no verdict, so the previous one and its colour stay.
        if (r.failed >= 0)
            failed_[i] = r.failed;
    }
    UpdateData(false);
    Colour();
}

void diagTabProp::Colour()
{
    const auto& rows = DiagnosticRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        GetDlgItem(rows[i].resultId).SetTextColor(failed_[i] == 1 ? RGB(215, 0, 0) : RGB(0, 0, 0));
}

void diagTabProp::RefreshIfChanged() { RefreshResults(); }

}  // namespace nerivade
