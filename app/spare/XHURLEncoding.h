#pragma once

#include <string>

// Percent-encoding of form values: every byte except ASCII letters, digits and the marks
// - _ . ! ~ * ' ( ) becomes %XX of its UTF-8 bytes, so "%", "&", "=", "+" and "#" inside a
// value can never split or change a form field.
class XHURLEncoding {
public:
    static std::string urlEncodedUTF8String(const std::string& text);
};
