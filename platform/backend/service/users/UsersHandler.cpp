#include "platform/backend/service/users/UsersHandler.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/CanonicalChanges.h"
#include "platform/backend/service/records/FieldSchema.h"
#include "platform/backend/service/bounds/NumberProbes.h"
#include "platform/backend/service/RequestBody.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"

namespace backend {

namespace {
using request::fail;
using request::text;

Answer sessionAnswer(const Result<UserAccounts::Session>& session) {
    if (session.error) return fail(*session.error);
    return Answer::success(Json{{"record", session.value.user.toWire()}, {"sessionToken", session.value.token}});
}
}  // namespace

Answer UsersHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    auto& users = service_.users();
    if (operation == "signUp") {
        // A new account's fields are judged and stored in the one form a save's are.
        auto fields = canonical::changes(body.contains("fields") ? body["fields"] : Json(), service_.records());
        if (fields.error) return fail(*fields.error);
        if (auto e = fieldschema::checkAll(service_.records().schema(), "_User", fields.value)) return fail(*e);
        if (auto e = numberprobes::admitSave(service_, "_User", fields.value, context)) return fail(*e);
        // A new account is a new record: the store's reserve bounds it like one.
        if (auto e = service_.storeReserve().admit(context, service_.config().limits.maxRecordBytes)) return fail(*e);
        return sessionAnswer(
            users.signUp(fields.value, {}, context.newPassword.get(), context.installationId, context.clientAddress));
    }
    const UserAccounts::Origin origin{context.clientAddress, context.installationId};
    const UserAccounts::SmsAsker asker{context.userId, context.installationId, context.clientAddress};
    if (operation == "logIn")
        return sessionAnswer(
            users.logIn(text(body, "username"), text(body, "password"), origin, context.passwordChecked.get()));
    if (operation == "logInMobile")
        return sessionAnswer(users.logInWithMobilePhone(text(body, "mobilePhoneNumber"), text(body, "password"), origin,
                                                        context.passwordChecked.get()));
    if (operation == "logOut") {
        // A session the store could not end still opens the account: the device is told.
        if (!context.sessionToken.empty())
            if (auto e = users.endSession(context.sessionToken)) return fail(*e);
        return Answer::success();
    }
    if (operation == "requestPasswordReset" || operation == "requestPhoneVerify") {
        // Whether the number has an account shows in the answer (211): asked like a save of it,
        // except by its owner, who learns nothing.
        if (!users.asksOwnNumber(text(body, "mobilePhoneNumber"), asker))
            if (auto e = numberprobes::admit(service_, context)) return fail(*e);
        auto e = users.requestSms(text(body, "mobilePhoneNumber"), operation == "requestPasswordReset" ? "reset" : "verify",
                                  asker);
        return e ? fail(*e) : Answer::success();
    }
    if (operation == "resetPassword") {
        auto e = users.resetPassword(text(body, "mobilePhoneNumber"), text(body, "code"), text(body, "password"), asker);
        return e ? fail(*e) : Answer::success();
    }
    if (operation == "verifyPhone") {
        auto verified = users.verifyPhone(text(body, "mobilePhoneNumber"), text(body, "code"), asker);
        if (verified.error) return fail(*verified.error);
        return Answer::success(Json{{"record", verified.value.toWire()}});
    }
    return Answer::failure(errc::kCommandUnavailable, "unknown operation users." + operation);
}

}  // namespace backend
