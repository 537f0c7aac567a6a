/*
 * Turns the number kept in a small text file into a pair of settings-file names and a display
 * name. ReadSystemTypeFile reduces any content to 0..32, and LookUpSystemType uses such a number
 * as an index into a constant table, where a row without files means the type cannot be set up.
 * EffectiveSystemType is a separate step that neither of the others applies. The names handed out
 * point to string literals, so they stay valid for the whole run.
 */
#include "setup/SetupSystemTypes.h"

#include "platform/profile/WindowsPath.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace setup {

namespace {

// Type 7 repeats this file pair under another display name, so types 0 and 7 share one last-used
// file.
constexpr SystemTypeFiles kPlayback{".\\NerivadeDefaults.Qnf", ".\\NerivadeLastUsed.Qnf", "Nerivade Playback"};
// The named rows from here on serve several types each. Those types also share the last-used file:
// what is finished for type 12 is what type 14 finds next.
constexpr SystemTypeFiles kKald{".\\NerivadeDefaultsKald.Qnf", ".\\NerivadeLastKald.Qnf", "Nerivade Kald-DYL"};
constexpr SystemTypeFiles kMorv{".\\NerivadeDefaultsMorv.Qnf", ".\\NerivadeLastMorv.Qnf", "Nerivade Morv-C"};
constexpr SystemTypeFiles kDulv{".\\NerivadeDefaultsDulv.Qnf", ".\\NerivadeLastDulv.Qnf", "Nerivade Dulv-M"};
constexpr SystemTypeFiles kLask{".\\NerivadeDefaultsLask.Qnf", ".\\NerivadeLastLask.Qnf", "Nerivade Lask"};
// Type 28 has the same display name but its own file pair, so it needs a separate row.
constexpr SystemTypeFiles kHesk{".\\NerivadeDefaultsHesk.Qnf", ".\\NerivadeLastHesk.Qnf", "Nerivade Hesk"};
// The null defaultsFile is the mark that LookUpSystemType tests for.
constexpr SystemTypeFiles kNone{nullptr, nullptr, nullptr};

// By type, 0..32; rows without files are the unsupported types.
constexpr std::array<SystemTypeFiles, kMaxSystemType + 1> kTypes{{
    kPlayback,                                                                                      // 0
    kKald,                                                                                          // 1
    {".\\NerivadeDefaultsGorv.Qnf", ".\\NerivadeLastGorv.Qnf", "Nerivade Gorv"},                   // 2
    {".\\NerivadeDefaultsDFWusk.Qnf", ".\\NerivadeLastDFWusk.Qnf", "Nerivade DF-Wusk"},            // 3
    {".\\NerivadeDefaultsVorn.Qnf", ".\\NerivadeLastVorn.Qnf", "Nerivade Vorn-C"},                 // 4
    {".\\NerivadeDefaultsPemb.Qnf", ".\\NerivadeLastPemb.Qnf", "Nerivade Pemb-XS"},                // 5
    kNone,                                                                                          // 6
    {".\\NerivadeDefaults.Qnf", ".\\NerivadeLastUsed.Qnf", "Call Quorvane"},                       // 7
    kNone,                                                                                          // 8
    {".\\NerivadeDefaultsNolv.Qnf", ".\\NerivadeLastNolv.Qnf", "Nerivade Nolv-SAS"},               // 9
    kKald,                                                                                          // 10
    kMorv,                                                                                          // 11
    kDulv,                                                                                          // 12
    {".\\NerivadeDefaultsJorvMP.Qnf", ".\\NerivadeLastJorvMP.Qnf", "Nerivade Jorv-MP"},            // 13
    kDulv,                                                                                          // 14
    kMorv,                                                                                          // 15
    kDulv,                                                                                          // 16
    kLask,                                                                                          // 17
    kDulv,                                                                                          // 18
    kLask,                                                                                          // 19
    {".\\NerivadeDefaultsJorvSP.Qnf", ".\\NerivadeLastJorvSP.Qnf", "Nerivade Jorv-SP"},            // 20
    kHesk,                                                                                          // 21
    {".\\NerivadeDefaultsDulvMP.Qnf", ".\\NerivadeLastDulvMP.Qnf", "Nerivade Dulv-MP"},            // 22
    kHesk,                                                                                          // 23
    kHesk,                                                                                          // 24
    kHesk,                                                                                          // 25
    {".\\NerivadeDefaultsTurv.Qnf", ".\\NerivadeLastTurv.Qnf", "Nerivade Turv"},                   // 26
    {".\\NerivadeDefaultsRulm.Qnf", ".\\NerivadeLastRulm.Qnf", "Nerivade Rulm"},                   // 27
    {".\\NerivadeDefaultsHeskD.Qnf", ".\\NerivadeLastHeskD.Qnf", "Nerivade Hesk"},                 // 28
    {".\\NerivadeDefaultsOMBU.Qnf", ".\\NerivadeLastOMBU.Qnf", "Nerivade OMBU"},                   // 29
    {".\\NerivadeDefaultsJorvDF.Qnf", ".\\NerivadeLastJorvDF.Qnf", "Nerivade Jorv-DF"},            // 30
    {".\\NerivadeDefaultsJorvSF.Qnf", ".\\NerivadeLastJorvSF.Qnf", "Nerivade Jorv-SF"},            // 31
    {".\\NerivadeDefaultsDulvDF.Qnf", ".\\NerivadeLastDulvDF.Qnf", "Nerivade Dulv-DF"},            // 32
}};

}  // namespace

// 0 is both the answer for unusable content and a real type with files, so a caller cannot tell a
// missing file from a stored 0.
int ReadSystemTypeFile(const std::string& path)
{
    std::ifstream in(platform::profile::NativePath(path));
    if (!in) return 0;
    char text[64] = {};
    // At most 63 characters are read into a zero-filled buffer, so the text is always terminated
    // and the scans below stop at its end. A shorter file just ends the read early, which is not
    // treated as an error.
    in.read(text, sizeof text - 1);
    // The leading decimal number as "%d" takes it (blanks, a sign, digits),
    // read without overflow: anything outside 0..32 is type 0.
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    // One sign at most is taken, and the digit must follow it directly: "+5" gives 5, while "-"
    // and "+-5" give 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    long value = 0;
    // Digits are still consumed once the value has passed 32, but no longer added. The largest
    // value reachable is 32 * 10 + 9 = 329, so a long cannot overflow: "99999999999" stops growing
    // at 99 and "4294967297" at 42, and both end as 0.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (value <= kMaxSystemType) value = value * 10 + (*p - '0');  // past 32 it stays past
    }
    // "-0" passes here and still gives 0 below; any other negative number is out of range.
    if (negative && value != 0) return 0;
    return value <= kMaxSystemType ? static_cast<int>(value) : 0;
}

std::optional<SystemTypeFiles> LookUpSystemType(int type)
{
    // The range tests must come before the index, since operator[] on the array does not check it.
    if (type < 0 || type > kMaxSystemType || !kTypes[static_cast<std::size_t>(type)].defaultsFile) return std::nullopt;
    return kTypes[static_cast<std::size_t>(type)];
}

// The number is not checked here, so values outside the table pass through. Types 11 and 15 share
// a table row, so their files and name are the same either way.
int EffectiveSystemType(int type) { return type == 11 ? 15 : type; }

}  // namespace setup
