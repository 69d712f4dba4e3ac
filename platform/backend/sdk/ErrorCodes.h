#pragma once

#include <cstdint>

namespace backend {

inline constexpr const char* kBackendErrorDomain = "BackendErrorDomain";

// The service's numeric error codes.
namespace errc {
inline constexpr int64_t kInternal = 1;
inline constexpr int64_t kConnectionFailed = 100;
inline constexpr int64_t kObjectNotFound = 101;  // also "no result" of a first-object query
inline constexpr int64_t kInvalidQuery = 102;
inline constexpr int64_t kInvalidClassName = 103;
inline constexpr int64_t kMissingObjectId = 104;
inline constexpr int64_t kInvalidKeyName = 105;
inline constexpr int64_t kInvalidPointer = 106;
inline constexpr int64_t kInvalidJson = 107;
inline constexpr int64_t kCommandUnavailable = 108;
inline constexpr int64_t kIncorrectType = 111;
inline constexpr int64_t kObjectTooLarge = 116;        // past one of the service's size limits
inline constexpr int64_t kInvalidChannelName = 112;
inline constexpr int64_t kOperationForbidden = 119;
inline constexpr int64_t kCacheMiss = 120;
inline constexpr int64_t kInvalidFileName = 122;
inline constexpr int64_t kScriptFailed = 141;          // a server function failed or is not installed
inline constexpr int64_t kTooManyPushes = 155;         // pushes or chat messages past a rate of the per-target limiter
inline constexpr int64_t kConditionNotMet = 305;       // a conditional save found the stored record otherwise
inline constexpr int64_t kUsernameMissing = 200;
inline constexpr int64_t kPasswordMissing = 201;
inline constexpr int64_t kUsernameTaken = 202;
inline constexpr int64_t kSessionMissing = 206;        // not signed in
inline constexpr int64_t kUsernamePasswordMismatch = 210;
inline constexpr int64_t kUserMobilePhoneNotFound = 211;  // no account has that number
inline constexpr int64_t kUserMobilePhoneMissing = 212;
inline constexpr int64_t kMobilePhoneTaken = 214;
inline constexpr int64_t kTooManyFailedLogins = 219;  // too many wrong passwords: logins refused for a while
inline constexpr int64_t kTooManySignUps = 220;       // too many accounts made from one address for a while
inline constexpr int64_t kTooManyNumberProbes = 221;  // mobile numbers asked about too often for a while
inline constexpr int64_t kTooManyInstallations = 222; // too many new installations from one address for a while
inline constexpr int64_t kUploadQuotaExceeded = 223;  // the account or its address uploaded its files' worth for a while
inline constexpr int64_t kChatQuotaExceeded = 224;    // the account or its address sent its chat's worth for a while
inline constexpr int64_t kStoreFull = 225;            // the service's disk is down to its reserve: nothing new is stored
inline constexpr int64_t kAcknowledgementAhead = 230; // an acknowledgement names an inbox event never sent: nothing let go
inline constexpr int64_t kTooManySmsRequests = 601;  // SMS codes asked for or checked too often
inline constexpr int64_t kInvalidSmsCode = 603;
inline constexpr int64_t kInvalidSession = 209;
}  // namespace errc

}  // namespace backend
