/*
 * Carries out account actions as named requests and keeps the client's current user in step with
 * the answers. Sign-up and log-in, blocking or in the background, end in adopt, which fills a user
 * record and installs it on the client with its session token; logOut clears both. The SMS actions
 * come in pairs: the first call remembers the number on the client, and the second sends it along
 * with the code, so both must use the same client and run in that order.
 */
#include "platform/backend/sdk/BackendUser.h"

#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

namespace {
std::shared_ptr<Client> orDefault(std::shared_ptr<Client> client) { return client ? client : Client::defaultClient(); }

// A signed-in answer {"record","sessionToken"} becomes the device's current user.
Result<std::shared_ptr<BackendUser>> adopt(const std::shared_ptr<Client>& client, const Answer& answer,
                                           std::shared_ptr<BackendUser> user = nullptr) {
    // A failed answer returns before anything is touched, so the current user and the unsaved
    // changes of a record being signed up stay as they were.
    if (!answer.ok()) return {nullptr, Client::errorFrom(answer)};
    // Log-in passes no record and gets a new one; sign-up passes its own, so the caller's object
    // itself becomes the current user.
    if (!user) user = std::make_shared<BackendUser>(client);
    // The sent fields are now stored, and without this they would still count as unsaved and go
    // out again at the next save.
    user->clearChanges();
    user->mergeFromServer(answer.body["record"], true);
    client->setCurrentUser(user, answer.body.value("sessionToken", std::string()));
    return {user, std::nullopt};
}

// For actions where only success or failure matters; the answer's body is ignored.
void call(const std::shared_ptr<Client>& client, const std::string& kind, Json body, BoolCallback callback) {
    client->sendAsync(client->makeRequest(kind, std::move(body)), [callback](Answer answer) {
        if (!callback) return;
        if (answer.ok()) callback(true, std::nullopt);
        else callback(false, Client::errorFrom(answer));
    });
}
}  // namespace

BackendUser::BackendUser(std::shared_ptr<Client> client) : BackendObject(parseClassName(), std::move(client)) {}

std::shared_ptr<BackendUser> BackendUser::currentUser(std::shared_ptr<Client> client) {
    return orDefault(std::move(client))->currentUser();
}

bool BackendUser::isAuthenticated() const {
    auto current = client()->currentUser();
    // Compares ids, not objects, so a separately loaded record of the same account also counts. A
    // record without an id has not been stored and never counts.
    return current && !objectId().empty() && current->objectId() == objectId();
}

Result<bool> BackendUser::signUp() {
    auto c = client();
    // Needs the record to be owned by a shared_ptr, as one made with user() is; on a plain local
    // object shared_from_this throws.
    auto self = std::static_pointer_cast<BackendUser>(shared_from_this());
    auto answer = c->send(c->makeRequest("users.signUp", Json{{"fields", changesJson()}}));
    auto r = adopt(c, answer, self);
    if (r.error) return {false, r.error};
    // Only after success, so a failed sign-up keeps the password and can be tried again.
    erasePassword();
    return {true, std::nullopt};
}

void BackendUser::signUpInBackground(BoolCallback callback) {
    auto c = client();
    // Holds the record until the answer arrives, even when the caller lets go of it.
    auto self = std::static_pointer_cast<BackendUser>(shared_from_this());
    c->sendAsync(c->makeRequest("users.signUp", Json{{"fields", changesJson()}}), [c, self, callback](Answer answer) {
        auto r = adopt(c, answer, self);
        if (!r.error) self->erasePassword();
        if (!callback) return;
        if (r.error) callback(false, r.error);
        else callback(true, std::nullopt);
    });
}

void BackendUser::erasePassword() {
    // Drops the local value only. removeObjectForKey would instead mark the field for deletion and
    // send that at the next save.
    removeLocalField("password");
}

Result<std::shared_ptr<BackendUser>> BackendUser::logIn(const std::string& username, const std::string& password,
                                                        std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    return adopt(c, c->send(c->makeRequest("users.logIn", Json{{"username", username}, {"password", password}})));
}

void BackendUser::logInInBackground(const std::string& username, const std::string& password, UserCallback callback,
                                    std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    c->sendAsync(c->makeRequest("users.logIn", Json{{"username", username}, {"password", password}}),
                 [c, callback](Answer answer) {
                     // Runs with or without a callback, so the sign-in takes effect either way.
                     auto r = adopt(c, answer);
                     if (callback) callback(r.value, r.error);
                 });
}

Result<std::shared_ptr<BackendUser>> BackendUser::logInWithMobilePhoneNumber(const std::string& number,
                                                                             const std::string& password,
                                                                             std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    return adopt(c, c->send(c->makeRequest("users.logInMobile", Json{{"mobilePhoneNumber", number}, {"password", password}})));
}

void BackendUser::logInWithMobilePhoneNumberInBackground(const std::string& number, const std::string& password,
                                                         UserCallback callback, std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    c->sendAsync(c->makeRequest("users.logInMobile", Json{{"mobilePhoneNumber", number}, {"password", password}}),
                 [c, callback](Answer answer) {
                     auto r = adopt(c, answer);
                     if (callback) callback(r.value, r.error);
                 });
}

void BackendUser::logOut(std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    // The token is checked before the next line clears it; without one there is no session to end.
    // The answer is ignored, so the device is signed out even when the service cannot be reached.
    if (!c->sessionToken().empty()) c->sendAsync(c->makeRequest("users.logOut", Json::object()), [](Answer) {});
    c->setCurrentUser(nullptr, "");
}

void BackendUser::requestPasswordResetWithPhoneNumber(const std::string& number, BoolCallback callback,
                                                      std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    // Stored before the request is sent and whatever its outcome. "reset" and "verify" are
    // separate entries, so asking for one kind of code does not disturb the number kept for the
    // other.
    c->setSmsNumber("reset", number);
    call(c, "users.requestPasswordReset", Json{{"mobilePhoneNumber", number}}, std::move(callback));
}

void BackendUser::resetPasswordWithSmsCode(const std::string& code, const std::string& newPassword, BoolCallback callback,
                                           std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    // The number comes from the earlier requestPasswordResetWithPhoneNumber on this client, so
    // callers pass only the code and the new password.
    call(c, "users.resetPassword", Json{{"mobilePhoneNumber", c->smsNumber("reset")}, {"code", code}, {"password", newPassword}},
         std::move(callback));
}

void BackendUser::requestMobilePhoneVerify(const std::string& number, BoolCallback callback,
                                           std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    c->setSmsNumber("verify", number);
    call(c, "users.requestPhoneVerify", Json{{"mobilePhoneNumber", number}}, std::move(callback));
}

void BackendUser::verifyMobilePhone(const std::string& code, BoolCallback callback, std::shared_ptr<Client> client) {
    auto c = orDefault(std::move(client));
    Json body{{"mobilePhoneNumber", c->smsNumber("verify")}, {"code", code}};
    // Does not use the helper call(), because the record in the answer is needed to update the
    // current user.
    c->sendAsync(c->makeRequest("users.verifyPhone", std::move(body)), [c, callback](Answer answer) {
        if (!answer.ok()) {
            if (callback) callback(false, Client::errorFrom(answer));
            return;
        }
        auto current = c->currentUser();
        const auto& record = answer.body["record"];
        // The code may belong to another account, or the user may have changed while the request
        // was under way, so the ids must match. The is_object test comes first because value()
        // throws on anything but an object.
        if (current && record.is_object() && record.value("objectId", std::string()) == current->objectId()) {
            // Merges just the flag and the update time as a partial record, leaving the user's
            // other fields alone.
            Json verified{{"mobilePhoneVerified", true}};
            if (auto d = record.find("updatedAt"); d != record.end()) verified["updatedAt"] = *d;
            current->mergeFromServer(verified, false);
            c->saveCurrentUserState();
        }
        // Success means the code was accepted, even when no current user matched and nothing
        // changed here.
        if (callback) callback(true, std::nullopt);
    });
}

}  // namespace backend
