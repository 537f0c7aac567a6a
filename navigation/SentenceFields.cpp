#include "navigation/SentenceFields.h"

#include <charconv>
#include <cmath>

namespace nerivade {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

}  // namespace

SentenceCheck CheckSentence(std::string_view text, std::string_view& body) {
    if (text.empty() || text.front() != '$') return SentenceCheck::NotASentence;
    text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) text.remove_suffix(1);
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos) {
        body = text;
        return SentenceCheck::NoChecksum;
    }
    body = text.substr(0, star);
    std::string_view tail = text.substr(star + 1);
    while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
    if (tail.size() != 2) return SentenceCheck::ChecksumBad;
    const int high = HexDigit(tail[0]), low = HexDigit(tail[1]);
    if (high < 0 || low < 0) return SentenceCheck::ChecksumBad;
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return sum == static_cast<unsigned>(high * 16 + low) ? SentenceCheck::ChecksumGood : SentenceCheck::ChecksumBad;
}

std::size_t SplitField(std::string_view text, char (&field)[51]) {
    std::size_t n = 0;
    while (n < text.size() && n < 50 && text[n] != ',' && text[n] != '\0') {
        field[n] = text[n];
        ++n;
    }
    field[n] = 0;
    if (n == 50) return 51 <= text.size() ? 51 : text.size();
    if (n < text.size() && text[n] == ',') return n + 1;
    return n;
}

void SentenceFields::Split(std::string_view body) {
    count_ = 0;
    std::size_t start = 0;
    while (count_ < MaxFields) {
        const std::size_t comma = body.find(',', start);
        if (comma == std::string_view::npos) {
            if (start < body.size() || count_ == 0) fields_[count_++] = body.substr(start);
            return;
        }
        fields_[count_++] = body.substr(start, comma - start);
        start = comma + 1;
    }
}

bool ScanDouble(std::string_view s, double& out) {
    s = SkipBlanks(s);
    if (s.size() > SentenceFields::MaxFieldLength) return false;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        return false;
    }
    if (ec != std::errc() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

bool ScanInt(std::string_view s, std::int32_t& out) {
    s = SkipBlanks(s);
    if (s.size() > SentenceFields::MaxFieldLength) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return false;
    out = v;
    return true;
}

bool SentenceFields::Int(int i, std::int32_t& out) const { return ScanInt((*this)[i], out); }

bool SentenceFields::Double(int i, double& out) const { return ScanDouble((*this)[i], out); }

bool SentenceFields::Char(int i, char& out) const {
    const std::string_view f = (*this)[i];
    if (f.empty() || f.size() > MaxFieldLength) return false;
    out = f.front();
    return true;
}

bool SentenceFields::Time(int i, SentenceTimeOfDay& out) const {
    std::string_view f = SkipBlanks((*this)[i]);
    if (f.size() < 5 || f.size() > MaxFieldLength) return false;
    auto twoDigits = [](std::string_view s, std::int32_t& v) {
        if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
        v = (s[0] - '0') * 10 + (s[1] - '0');
        return true;
    };
    SentenceTimeOfDay t;
    double second = 0;
    if (!twoDigits(f, t.hour) || !twoDigits(f.substr(2), t.minute) || !ScanDouble(f.substr(4), second)) return false;
    t.second = static_cast<float>(second);
    out = t;
    return true;
}

}  // namespace nerivade
