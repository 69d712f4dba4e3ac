#pragma once

#include <cstddef>
#include <string_view>

// Tokens of JSON text, stepped over in place, for the readers that walk stored documents.
namespace backend::jsontokens {

// Length of the well-formed UTF-8 sequence at `p` (the ranges the JSON library accepts); 0 when
// it is not one.
inline size_t utf8Length(const char* p, const char* end) {
    const size_t left = size_t(end - p);
    auto at = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
    auto between = [&](size_t i, unsigned lo, unsigned hi) { return at(i) >= lo && at(i) <= hi; };
    auto cont = [&](size_t i) { return between(i, 0x80, 0xBF); };
    const auto b = at(0);
    if (b >= 0xC2 && b <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
    if (b == 0xE0) return left >= 3 && between(1, 0xA0, 0xBF) && cont(2) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return left >= 3 && cont(1) && cont(2) ? 3 : 0;
    if (b == 0xED) return left >= 3 && between(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (b == 0xF0) return left >= 4 && between(1, 0x90, 0xBF) && cont(2) && cont(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3) return left >= 4 && cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (b == 0xF4) return left >= 4 && between(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// `word` (true, false, null) at `p`, stepped over.
inline bool literal(const char*& p, const char* end, std::string_view word) {
    if (size_t(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
    p += word.size();
    return true;
}

struct Number {
    std::string_view text;
    bool negative = false;
    bool integral = true;  // neither a fraction nor an exponent
};

// A number as JSON spells it at `p`, stepped over.
inline bool number(const char*& p, const char* end, Number& out) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* start = p;
    out.negative = p != end && *p == '-';
    out.integral = true;
    if (out.negative) ++p;
    if (p == end || !digit(*p)) return false;
    if (*p == '0') ++p;
    else
        while (p != end && digit(*p)) ++p;
    if (p != end && *p == '.') {
        out.integral = false;
        ++p;
        if (p == end || !digit(*p)) return false;
        while (p != end && digit(*p)) ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        out.integral = false;
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !digit(*p)) return false;
        while (p != end && digit(*p)) ++p;
    }
    out.text = std::string_view(start, size_t(p - start));
    return true;
}

}  // namespace backend::jsontokens
