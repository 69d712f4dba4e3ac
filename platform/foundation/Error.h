#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fnd {

// The domain of every network failure (unreachable host, timeout, refused connection).
inline constexpr const char* kUrlErrorDomain = "URLErrorDomain";

// An error travels as a value: code, domain and a human-readable description.
struct Error {
    int64_t code = 0;
    std::string domain;
    std::string description;

    Error() = default;
    Error(int64_t c, std::string d, std::string text = {})
        : code(c), domain(std::move(d)), description(std::move(text)) {}

    // What a user sees; falls back to the domain and code when no text was given.
    std::string localizedDescription() const {
        if (!description.empty()) return description;
        return domain + " error " + std::to_string(code);
    }
    bool operator==(const Error&) const = default;
};

// "No error" is the empty value.
using MaybeError = std::optional<Error>;

// Common codes of the URL-loading domain.
namespace url_error {
inline constexpr int64_t kTimedOut = -1001;
inline constexpr int64_t kCannotConnect = -1004;
inline constexpr int64_t kNotConnected = -1009;
inline constexpr int64_t kBadUrl = -1000;
inline constexpr int64_t kBadResponse = -1011;
inline constexpr int64_t kDataLengthExceedsMaximum = -1103;
}  // namespace url_error

}  // namespace fnd
