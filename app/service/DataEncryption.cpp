/*
 * Wraps the platform's cipher and base64 calls for byte data, turning every cipher error into an
 * empty optional, so callers cannot tell a bad key from damaged input.
 */
#include "app/service/DataEncryption.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"

namespace tq::encryption {

std::optional<fnd::Data> AES256EncryptWithKey(const fnd::Data& data, const std::string& key) {
    auto [out, error] = fnd::crypto::aes128EcbEncrypt(data, key);
    if (error) return std::nullopt;
    return out;
}

std::optional<fnd::Data> AES256DecryptWithKey(const fnd::Data& data, const std::string& key) {
    auto [out, error] = fnd::crypto::aes128EcbDecrypt(data, key);
    if (error) return std::nullopt;
    return out;
}

// One byte 'A' encodes to "QQ==" and comes back as "QQ"; a decoder that expects padding needs it
// restored to a multiple of four characters.
std::string newStringInBase64FromData(const fnd::Data& data) {
    std::string text = fnd::base64::encode(data);
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::string base64encode(const std::string& text) {
    if (text.empty()) return {};
    return fnd::base64::encode(fnd::Data(text.begin(), text.end()));
}

}  // namespace tq::encryption
