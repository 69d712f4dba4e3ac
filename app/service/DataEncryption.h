#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The cipher of the enciphered file store, as operations on raw bytes. Despite the names the
// cipher is AES-128 in ECB mode with PKCS#7 padding: the key string's UTF-8 bytes, zero-padded
// to 16, are the key. Any cipher failure (a key over 16 bytes, a broken length, bad padding)
// gives nothing.
namespace tq::encryption {

std::optional<fnd::Data> AES256EncryptWithKey(const fnd::Data& data, const std::string& key);
std::optional<fnd::Data> AES256DecryptWithKey(const fnd::Data& data, const std::string& key);

// The bytes in the standard base64 alphabet without "=" padding.
std::string newStringInBase64FromData(const fnd::Data& data);
// The text's UTF-8 bytes in standard base64 with "=" padding; empty for an empty text.
std::string base64encode(const std::string& text);

}  // namespace tq::encryption
