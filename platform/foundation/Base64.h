#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one base64 of the system: the standard alphabet, padded when written; read with up to two
// '=' at the end only, the last group possibly short (its spare bits dropped).
namespace fnd::base64 {

// The standard base64 text of `bytes`, padded, read where they lie.
std::string encode(std::span<const uint8_t> bytes);

// The bytes of `text`; nothing when it is not base64.
std::optional<std::vector<uint8_t>> decode(std::string_view text);

// Large texts are decoded in pieces, so that one is never held twice: its size known before a
// byte is decoded, then each piece written where the caller wants it.

// The decoded size of `text`; nothing when it is not base64.
std::optional<size_t> decodedSize(std::string_view text);

// Decodes `text` (checked by decodedSize) into `out`, which has room for decodedSize(text)
// bytes; answers how many were written. A piece of a multiple of four characters decodes on its
// own, three bytes for every four.
size_t decodeInto(std::string_view text, uint8_t* out);

}  // namespace fnd::base64
