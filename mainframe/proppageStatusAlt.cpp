/*
 * Builds the texts of a status page for one system type and paints them at fixed places. The
 * system type selects a group, the group selects both the places and the way the readings are
 * turned into texts, and what has a place and a text becomes a paint item. The page object keeps
 * the last items and a repaint flag: a periodic check rebuilds the items and invalidates the
 * window when they differ, and painting draws the kept items without reading the data again.
 */
#include "mainframe/proppageStatusAlt.h"

#include <cstdlib>
#include <initializer_list>

#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"
#include "mainframe/DiagnosticPages.h"
#include "navigation/NavigationInput.h"
#include "platform/draw/SystemColours.h"

namespace nerivade {

namespace {

using namespace platform::ui::tmpl;

constexpr double kAngleUnit = 0.0054931640625;

bool In(int t, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == t)
            return true;
    return false;
}
bool Range(int t, int a, int b) { return t >= a && t <= b; }

// The order matters: each label is followed directly by its value, because Layout places the value
// at label + 1. Only the two titles have no value, and RoleCount must stay last as it sizes the
// arrays.
enum Role {
    NavTitle, SensorsTitle, Pos1L, Pos1V, Pos2L, Pos2V, CourseL, CourseV, SpeedL, SpeedV, DateL, DateV, TimeL, TimeV,
    HeadingL, HeadingV, AltL, AltV, PitchL, PitchV, RollL, RollV, TempL, TempV, DepthL, DepthV, RoleCount
};

// Types in one group share places and value rules; the page title and the depth rule may still
// differ by type within Standard.
enum class Group { None, Standard, NoBathyDepth, IceMetres, IceFeet, AltitudeOnly };

Group GroupOf(int t)
{
    if (In(t, {0, 4, 6, 13, 14, 15, 20, 22, 26, 27, 28, 29, 32, 33, 34}) || Range(t, 37, 47) || Range(t, 50, 53))
        return Group::Standard;
    if (In(t, {1, 10, 30}))
        return Group::NoBathyDepth;
    if (In(t, {12, 16}))
        return Group::IceMetres;
    if (t == 18)
        return Group::IceFeet;
    if (In(t, {5, 48, 49}))
        return Group::AltitudeOnly;
    // A type that is not listed gets no places, so its page stays blank even though texts are
    // prepared for it.
    return Group::None;
}

struct Place {
    // The -1 is what BuildStatusPage tests to leave an entry out, so entries that Layout does not
    // touch are not painted.
    int x = -1, y = -1;
};

// Places by group, label and value of each row (x -1: not painted).
std::array<Place, RoleCount> Layout(Group g)
{
    std::array<Place, RoleCount> p{};
    auto set = [&](Role label, int lx, int ly, int vx, int vy) {
        p[label] = {lx, ly};
        p[label + 1] = {vx, vy};
    };
    switch (g) {
    case Group::Standard:
    case Group::NoBathyDepth:
    case Group::AltitudeOnly: {
        // These three groups share the navigation block on the left and differ only in the sensor
        // block; AltitudeOnly has neither a sensor title nor rows other than the altitude.
        const bool standard = g == Group::Standard, single = g == Group::NoBathyDepth;
        p[NavTitle] = {195, 3};
        if (standard)
            p[SensorsTitle] = {730, 3};
        if (single)
            p[SensorsTitle] = {550, 3};
        set(Pos1L, 4, 30, 40, 30);
        set(Pos2L, 4, 56, 40, 56);
        set(CourseL, 188, 30, 252, 30);
        set(SpeedL, 188, 56, 252, 56);
        set(DateL, 328, 30, 380, 30);
        set(TimeL, 328, 56, 380, 56);
        if (standard) {
            set(HeadingL, 585, 30, 660, 30);
            set(AltL, 585, 56, 660, 56);
            set(PitchL, 745, 30, 795, 30);
            set(RollL, 745, 56, 795, 56);
            set(TempL, 865, 30, 935, 30);
            set(DepthL, 865, 56, 935, 56);
        } else if (single) {
            set(HeadingL, 505, 30, 580, 30);
            set(AltL, 865, 30, 935, 30);
            set(PitchL, 665, 30, 715, 30);
            set(RollL, 665, 56, 715, 56);
            set(TempL, 505, 56, 580, 56);
            set(DepthL, 865, 56, 935, 56);
        } else {
            set(AltL, 865, 30, 935, 30);
        }
        break;
    }
    // Only the first position row is placed, since BuildStatusPage uses it for the ice value; the
    // second position text is still filled in but has nowhere to go.
    case Group::IceMetres:
        p[NavTitle] = {180, 3};
        p[SensorsTitle] = {720, 3};
        set(Pos1L, 328, 30, 386, 30);
        set(CourseL, 188, 30, 258, 30);
        set(SpeedL, 188, 56, 258, 56);
        set(DateL, 4, 30, 56, 30);
        set(TimeL, 4, 56, 56, 56);
        set(HeadingL, 585, 30, 660, 30);
        set(AltL, 585, 56, 660, 56);
        set(PitchL, 745, 30, 795, 30);
        set(RollL, 745, 56, 795, 56);
        set(TempL, 865, 30, 935, 30);
        set(DepthL, 328, 56, 386, 56);
        break;
    // There are no titles here, and the value columns lie further right because BuildStatusPage
    // puts long ice labels into these rows.
    case Group::IceFeet:
        set(CourseL, 280, 30, 450, 30);
        set(SpeedL, 280, 56, 450, 56);
        set(DateL, 4, 30, 190, 30);
        set(TimeL, 4, 56, 190, 56);
        break;
    case Group::None:
        break;
    }
    return p;
}

}  // namespace

// Without readings only the labels are painted, with their initial wording. With readings, the
// coordinate mode and then the group may overwrite or clear texts set earlier, so the group switch
// has to come after the common values.
PaintItems BuildStatusPage(int t, const StatusReadings* r)
{
    std::array<std::string, RoleCount> s{};
    s[NavTitle] = "Navigation";
    // Types 52 and 53 are not included: they keep the towfish title, yet take their depth by the
    // same rule as these types further down.
    const bool sonarSensors = In(t, {27, 33, 50, 51}) || Range(t, 41, 46);
    s[SensorsTitle] = sonarSensors ? "Sonar Sensors" : "Towfish Sensors";
    s[Pos1L] = "Lat:";
    s[Pos2L] = "Lon:";
    s[CourseL] = "Course:";
    s[SpeedL] = "Speed:";
    s[HeadingL] = "Heading:";
    s[AltL] = "Altitude:";
    s[PitchL] = "Pitch:";
    s[RollL] = "Roll:";
    s[TempL] = "Temp:";
    s[DateL] = "Date:";
    s[TimeL] = "Time:";
    const Group g = GroupOf(t);
    if (r) {
        switch (r->coordinateMode) {
        // On a grid the easting comes first as X, whereas latitude comes first in mode 2, so
        // labels and values change places together.
        case 1:
            s[Pos1L] = "X:";
            s[Pos2L] = "Y:";
            s[Pos1V] = Printf("%ld mm", static_cast<long>(r->eastFine));
            s[Pos2V] = Printf("%ld mm", static_cast<long>(r->northFine));
            break;
        case 2:
            s[Pos1V] = FormatAngle(r->northFine, 'N', 'S');
            s[Pos2V] = FormatAngle(r->eastFine, 'E', 'W');
            break;
        case 3:
            s[Pos1L] = "X:";
            s[Pos2L] = "Y:";
            s[Pos1V] = Printf("%.1f M", r->eastFine / 10.0);
            s[Pos2V] = Printf("%.1f M", r->northFine / 10.0);
            break;
        default:
            s[Pos1V] = s[Pos2V] = " NA";
            break;
        }
        s[CourseV] = Printf("% .2f", static_cast<double>(r->course));
        s[SpeedV] = Printf("% .2f", static_cast<double>(r->speed));
        const std::string date = FormatDate(*r);
        s[DateV] = date.empty() ? " NA" : date;
        s[TimeV] = r->hour < 0 || r->minute < 0 || r->second < 0 ? " NA"
                                                                   : Printf("%2d:%02d:%02d", r->hour, r->minute, r->second);
        const auto heading = [&] { return r->heading > 36000 ? std::string(" NA") : Printf("% 5.1f", r->heading / 100.0); };
        // The format comes from the caller because the ice page uses a narrower field. It must
        // take exactly one double.
        const auto altitude = [&](const char* format) {
            return r->altitudeMm < 1 ? std::string(" NA") : Printf(format, r->altitudeMm / 1000.0);
        };
        // Clearing both Temp texts keeps that row off the page, though Layout has a place for it.
        const auto attitude = [&] {
            s[PitchV] = Printf("% 6.1f", r->pitch * kAngleUnit);
            s[RollV] = Printf("% 6.1f", r->roll * kAngleUnit);
            s[TempL].clear();
            s[TempV].clear();
        };
        // Any source other than 1 or 2 clears the row. With depthAlways a negative depth is
        // printed as it is; otherwise it becomes NA.
        const auto pressureOrDepth = [&](bool depthAlways) {
            if (r->pressureSource == 1) {
                s[DepthL] = "Pressure:";
                s[DepthV] = Printf("% 8.3f", r->pressure / 1000.0);
            } else if (r->pressureSource == 2) {
                s[DepthL] = "Depth:";
                s[DepthV] = r->depth < 0 && !depthAlways ? std::string(" NA")
                                                         : Printf("% 7.1f", static_cast<double>(r->depth));
            } else {
                s[DepthL].clear();
                s[DepthV].clear();
            }
        };
        switch (g) {
        case Group::Standard:
            s[HeadingV] = heading();
            s[AltV] = altitude("% 6.1f");
            attitude();
            // These types go by depthValid and ignore pressureSource, as opposed to the other
            // types of the group.
            if (sonarSensors || In(t, {52, 53})) {
                s[DepthL] = "Depth:";
                s[DepthV] = r->depthValid == 1 ? Printf("% 7.1f", static_cast<double>(r->depth)) : " NA";
            } else {
                pressureOrDepth(false);
            }
            break;
        case Group::NoBathyDepth:
            s[HeadingV] = heading();
            s[AltV] = altitude("% 6.1f");
            attitude();
            pressureOrDepth(true);
            break;
        case Group::IceMetres:
            s[Pos1L] = "Ice:";
            s[HeadingV] = heading();
            s[AltV] = altitude("% 5.1f");
            attitude();
            // A pressure reading gives no depth to measure the ice from, so the ice value is NA;
            // with no source at all the value is left empty and only the label remains.
            if (r->pressureSource == 1) {
                pressureOrDepth(false);
                s[Pos1V] = " NA";
            } else if (r->pressureSource == 2) {
                pressureOrDepth(false);
                // Depth plus offset is brought to millimetres to match the altitude. A depth of 30
                // with offset 0 and an altitude of 25000 leaves 5000, which prints as 5.5. An
                // unknown altitude, or one not smaller than the depth, gives NA.
                const double m = (static_cast<double>(r->depth) + r->depthOffset) * 1000.0;
                s[Pos1V] = m > r->altitudeMm && r->altitudeMm > 0 ? Printf("% 7.1f", (m - r->altitudeMm) * 0.0011)
                                                                  : std::string(" NA");
            } else {
                pressureOrDepth(false);
                s[Pos1V].clear();
            }
            break;
        case Group::IceFeet: {
            // Works in feet like the ice layout of the status lines: the draft is the corrected
            // depth less the corrected altitude.
            const float a = static_cast<float>(r->depth * 3.28084 - r->pressureSensorOffset);
            const float c = static_cast<float>(r->altitudeMm / 1000.0 * 3.28084 - r->arrayOffset);
            const float draft = a - c;
            // The navigation rows are reused: draft replaces course, clearance replaces date and
            // depth replaces time. Speed is cleared because its place has no use here.
            s[CourseL] = "Ice Draft (feet):";
            s[CourseV] = draft < 0 ? " NA" : Printf("% 7.1f", static_cast<double>(draft));
            s[DateL] = "Ice Clearance (feet):";
            s[DateV] = c < 0 ? " NA" : Printf("% 5.1f", static_cast<double>(c));
            s[TimeL] = "Depth (feet):";
            s[TimeV] = a < 0 ? " NA" : Printf("% 7.1f", static_cast<double>(a));
            s[SpeedL].clear();
            s[SpeedV].clear();
            break;
        }
        case Group::AltitudeOnly:
            s[AltV] = altitude("% 6.1f");
            break;
        case Group::None:
            break;
        }
    }
    const std::array<Place, RoleCount> places = Layout(g);
    PaintItems items;
    for (int i = 0; i < RoleCount; ++i) {
        const Place& p = places[static_cast<std::size_t>(i)];
        const std::string& text = s[static_cast<std::size_t>(i)];
        // Both conditions are needed: a text may lack a place in this group, and a placed row may
        // have been cleared.
        if (p.x >= 0 && !text.empty())
            items.push_back({p.x, p.y, false, false, 0, text});
    }
    return items;
}

const platform::ui::DialogTemplate proppageStatusAlt::Template{
    108, "Status", 670, 50, platform::ui::kPopupCentred, {Edit(1060, 600, 30, 40, 12, platform::ui::Style::Hidden)}};

// The page keeps the pointers and reads through them at each Build, so the objects must outlive
// its use.
proppageStatusAlt::proppageStatusAlt(CSubBottomData* data, const GeneralSettings* general, int systemType,
                                     const NavigationInput* navigation)
    : DisplayControlPage(Template), data_(data), general_(general), systemType_(systemType), navigation_(navigation),
      font_("MS Sans Serif", 20, 600)
{
    UpdateStatusTexts();
    // The first paint draws the items just built, so the request left by UpdateStatusTexts is
    // dropped.
    repaint_ = false;
}

PaintItems proppageStatusAlt::Build() const
{
    // A page without a data object still shows its labels.
    if (!data_)
        return BuildStatusPage(systemType_, nullptr);
    StatusReadings r = ReadingsOf(*data_, general_);
    // The ice types measure the ice from the sea surface: the towfish depth
    // with the navigation's depth offset, as configured now.
    if (navigation_ && GroupOf(systemType_) == Group::IceMetres)
        r.depthOffset = navigation_->GetSettings().offsets[OffsetDepth];
    return BuildStatusPage(systemType_, &r);
}

// Does not invalidate by itself: it leaves a request that the next RepaintIfChanged carries out
// even if the texts are the same by then.
void proppageStatusAlt::UpdateStatusTexts()
{
    items_ = Build();
    repaint_ = true;
}

void proppageStatusAlt::RepaintIfChanged()
{
    // The data object takes in pings on this thread between two checks: the
    // texts are rebuilt here, and the page repaints only when they changed.
    PaintItems fresh = Build();
    if (fresh != items_) {
        items_ = std::move(fresh);
        repaint_ = true;
    }
    if (!repaint_)
        return;
    // Cleared before the window test, so without a window the request is dropped; items_ already
    // holds the new texts for a later paint.
    repaint_ = false;
    if (HasWindow())
        Invalidate();
}

void proppageStatusAlt::OnPaint(platform::draw::DrawingContext& dc)
{
    // The whole client area is filled first, so that no rest of a longer earlier text shows beside
    // a shorter new one.
    dc.FillSolidRect(GetClientRect(), platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE));
    PaintTexts(dc, font_, items_);
}

}  // namespace nerivade
