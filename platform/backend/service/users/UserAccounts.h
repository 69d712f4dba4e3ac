#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/users/PasswordHasher.h"
#include "platform/backend/service/store/ReaderPool.h"
#include "platform/backend/service/records/RecordStore.h"

namespace backend {

class Service;

// Accounts of the "_User" class: hashed passwords, session tokens (kept hashed), SMS codes.
class UserAccounts {
public:
    static constexpr double kSmsValidity = 600;  // ten minutes

    struct Session {
        StoredRecord user;
        std::string token;
    };

    explicit UserAccounts(Service& service) : service_(service) {}

    // The new password `request` carries (a sign-up's, or a saved account's), hashed now:
    // called before the write lock. Empty when it carries none.
    static std::shared_ptr<const HashedPassword> hashAhead(const Request& request);

    // `objectId` fixes the new record's id (the operator's seed); empty: a random one.
    // `ahead`: the password hashed before the write lock, used when it is the one signed up with.
    // `device`: the proven installation signing up (empty: none), the account's own from now on.
    // `address`: the client's address, whose sign-ups are limited (SignUpGuard); empty: in process.
    Result<Session> signUp(const Json& fields, const std::string& objectId = {}, const HashedPassword* ahead = nullptr,
                           const std::string& device = {}, const std::string& address = {});
    // Where the login comes from: the client's address (empty when unknown) and the proven
    // installation (empty when none), which failed logins are counted by (LoginGuard).
    struct Origin {
        std::string address;
        std::string device;
    };
    // `ahead`: the password checked before the write lock, used when the account's stored
    // hash is still the one it was checked against.
    Result<Session> logIn(const std::string& username, const std::string& password, const Origin& origin = {},
                          const CheckedPassword* ahead = nullptr);
    Result<Session> logInWithMobilePhone(const std::string& number, const std::string& password,
                                         const Origin& origin = {}, const CheckedPassword* ahead = nullptr);
    // A login's password checked now against the account's stored hash, on a reader of
    // `readers` (none: nothing is checked): called before the write lock. Empty when `request`
    // is no login, names no account, or the login from `origin` is past a failure limit
    // (refused under the lock without a check).
    std::shared_ptr<const CheckedPassword> checkAhead(const Request& request, const Origin& origin, ReaderPool* readers);
    std::optional<std::string> userForToken(const std::string& token);
    // The user of a session already seen here, from any thread; empty when only
    // userForToken() can tell.
    std::optional<std::string> knownUserForToken(const std::string& token) const;
    // Counts the sessions ended here: a caller told apart from what was known before the
    // count moved must be told apart again.
    uint64_t sessionsEnded() const { return sessionsEnded_.load(); }
    // An error when the store could not end it (the token then still opens the account).
    fnd::MaybeError endSession(const std::string& token);
    // Every session of the user ends (a password reset, the account's deletion).
    fnd::MaybeError endAllSessions(const std::string& userId);
    // Every session of the user but the one of `keptToken` ends (empty: every one).
    fnd::MaybeError endOtherSessions(const std::string& userId, const std::string& keptToken);
    // The account's record is gone: its password and sessions go with it.
    fnd::MaybeError forgetAccount(const std::string& userId);

    // Checks a change of username / mobile number against other accounts (202 / 214).
    fnd::MaybeError checkUnique(const Json& changes, const std::string& selfId);
    fnd::MaybeError setPassword(const std::string& userId, const std::string& password,
                                const HashedPassword* ahead = nullptr);
    // A new password for an existing account: whoever signed in with the old one elsewhere is
    // signed out; the session of `keptToken` (the caller's own, empty: none) stays.
    fnd::MaybeError changePassword(const std::string& userId, const std::string& password, const std::string& keptToken,
                                   const HashedPassword* ahead = nullptr);

    // Who asks for or checks an SMS code: the signed-in user and the proven installation (empty:
    // none), the client's address (empty: in process).
    struct SmsAsker {
        std::string userId;
        std::string device;
        std::string address;
    };
    // Whether `asker` is the own session or device of the account that has `number`.
    bool asksOwnNumber(const std::string& number, const SmsAsker& asker);
    // Asking and checking too often answers 601 (SmsLimits): the owner's own devices and
    // session within their own allowance, anyone else within the number's and his own.
    fnd::MaybeError requestSms(const std::string& number, const std::string& purpose, const SmsAsker& asker);
    // A check names the number the code went to; the code is void for others after too many
    // wrong tries of theirs.
    fnd::MaybeError resetPassword(const std::string& number, const std::string& code, const std::string& newPassword,
                                  const SmsAsker& asker);
    Result<StoredRecord> verifyPhone(const std::string& number, const std::string& code, const SmsAsker& asker);

    std::optional<StoredRecord> findBy(const std::string& field, const std::string& value);

private:
    Result<Session> openSession(StoredRecord user);
    // `name`: what the login named the account by.
    Result<Session> checkPassword(std::optional<StoredRecord> user, const std::string& name, const std::string& password,
                                  const Origin& origin, const CheckedPassword* ahead);
    // Checks the code against the live code of the purpose the asker may take (liveCode) and
    // consumes it; a wrong code from anyone but the owner's own counts against that code.
    fnd::MaybeError takeCode(const std::string& number, const std::string& code, const std::string& purpose,
                             const SmsAsker& asker);
    // Whether `asker` is the own session or device of the number's account (none: nobody's).
    bool isOwner(const std::optional<StoredRecord>& account, const SmsAsker& asker);
    // The code a check by `asker` is matched against: the latest live one its phone asked for;
    // else, for the owner (`own`), the number's latest; else the latest asked without a phone.
    // None (id 0) when there is no such code, or it took too many wrong tries.
    struct LiveCode {
        int64_t id = 0;
        std::string code;
        bool phones = false;  // the asker's phone asked for it
    };
    LiveCode liveCode(const std::string& number, const std::string& purpose, const SmsAsker& asker, bool own);
    // Counts one attempt of `kind` ("request", "check") at `number`, against the owner's own
    // allowance, or else the asking phone's for the number (a request, or a check of a code it
    // asked for: `ownCode`) or the pool of those naming none, and the asker's; 601 past a limit.
    fnd::MaybeError countAttempt(const std::string& kind, const std::string& number, const std::optional<StoredRecord>& account,
                                 const SmsAsker& asker, bool ownCode);

    Service& service_;
    // Token digest → user id, sessions seen here. Filled and emptied under the service's write
    // lock; read by queries outside it.
    mutable std::mutex sessionMutex_;
    std::map<std::string, std::string> sessionCache_;
    // Moved after a session leaves the cache, never before.
    std::atomic<uint64_t> sessionsEnded_{0};
};

}  // namespace backend
