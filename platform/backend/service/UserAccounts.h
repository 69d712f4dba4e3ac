#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/RecordStore.h"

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

    // `objectId` fixes the new record's id (the operator's seed); empty: a random one.
    Result<Session> signUp(const Json& fields, const std::string& objectId = {});
    Result<Session> logIn(const std::string& username, const std::string& password);
    Result<Session> logInWithMobilePhone(const std::string& number, const std::string& password);
    std::optional<std::string> userForToken(const std::string& token);
    void endSession(const std::string& token);

    // Checks a change of username / mobile number against other accounts (202 / 214).
    fnd::MaybeError checkUnique(const Json& changes, const std::string& selfId);
    fnd::MaybeError setPassword(const std::string& userId, const std::string& password);

    fnd::MaybeError requestSms(const std::string& number, const std::string& purpose);
    fnd::MaybeError resetPassword(const std::string& code, const std::string& newPassword);
    Result<StoredRecord> verifyPhone(const std::string& code);

    std::optional<StoredRecord> findBy(const std::string& field, const std::string& value);

private:
    Result<Session> openSession(StoredRecord user);
    Result<Session> checkPassword(std::optional<StoredRecord> user, const std::string& password, int64_t notFoundCode);
    // The unused, unexpired message with this code and purpose (consumed).
    std::optional<std::string> takeCode(const std::string& code, const std::string& purpose);

    Service& service_;
    std::map<std::string, std::string> sessionCache_;  // token digest → user id, sessions seen here
};

}  // namespace backend
