/*
 * Encodes byte by byte, so a multi-byte character becomes several escapes: "é", bytes C3 A9, gives
 * "%C3%A9".
 */
#include "app/spare/XHURLEncoding.h"

#include <cctype>

std::string XHURLEncoding::urlEncodedUTF8String(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    static const std::string kMarks = "-_.!~*'()";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // isalnum depends on the locale, so the range test keeps bytes from 0x80 up escaped.
        if ((c < 0x80 && std::isalnum(c)) || kMarks.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}
