/*
 * Answers a send in a fixed order: judge the sender, count the push against its rate, then in one
 * transaction find the installations, raise badges and write the log, and deliver once that is
 * committed. A device's push goes through ClientPush and ClientPushLog first and leaves its single
 * recipient in `target`; for the operator `target` stays empty, which skips both the rate and the
 * log limit. Deliveries are collected in memory during the transaction, so a failure before the
 * commit sends nothing.
 */
#include "platform/backend/service/push/PushHandler.h"

#include <set>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/push/ClientPush.h"
#include "platform/backend/service/push/ClientPushLog.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/push/PushDelivery.h"
#include "platform/backend/service/RequestBody.h"
#include "platform/backend/service/Service.h"

namespace backend {

namespace {
using request::fail;

// User ids named by pointers anywhere in a condition.
void namedUsers(const Json& where, std::set<std::string>& out) {
    // isPointer has made sure both keys exist, which the const lookups below rely on. A pointer is
    // a leaf; other objects and lists are walked by value, so a list of two user pointers under
    // one key yields both ids.
    if (fieldops::isPointer(where)) {
        if (where["className"] == "_User" && where["objectId"].is_string()) out.insert(where["objectId"].get<std::string>());
        return;
    }
    if (where.is_object() || where.is_array())
        for (const auto& item : where) namedUsers(item, out);
}
}  // namespace

Answer PushHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    if (operation != "send") return Answer::failure(errc::kCommandUnavailable, "unknown operation push." + operation);
    if (!context.signedIn()) return Answer::failure(errc::kSessionMissing, "sign in first");
    Json where = body.contains("where") && body["where"].is_object() ? body["where"] : Json::object();
    std::string target;  // a device's push: the one user it goes to
    if (!context.master) {
        // Refused before anything is looked up, stored or sent.
        auto [checked, refusal] = ClientPush::check(body, service_.serverCode());
        if (refusal) return fail(*refusal);
        where = std::move(checked.where);
        target = std::move(checked.target);
    }
    Json data = body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
    // Only this exact text asks for a raise; a number given as badge goes to each device as it is.
    bool increment = data.contains("badge") && data["badge"] == "Increment";

    QuerySpec query;
    query.className = "_Installation";
    query.where = where;
    query.limit = QuerySpec::kMaxLimit;
    auto& records = service_.records();
    // The field by which an installation names its user, as the app's schema has it.
    const std::string& ownerKey = service_.serverCode().schema.installationOwner();
    std::vector<std::pair<std::string, Json>> deliveries;  // installation id → payload
    std::set<std::string> targets;
    // Users named in the conditions are logged as targets even when no installation of theirs
    // matches.
    namedUsers(where, targets);
    // Counted before the push's own transaction: a refused push stays counted against its sender.
    if (!target.empty())
        if (auto e = service_.pushLog().admit(context.userId, target, service_.now())) return fail(*e);
    {
        Transaction tx(service_.db());
        records.ensureClass("_Installation");
        auto found = records.find(query);
        if (found.error) return fail(*found.error);
        for (auto& installation : found.value) {
            Json payload = data;
            if (increment) {
                // Raised in the store first, so that the payload carries the stored number: a
                // badge of 4 becomes 5 and 5 is sent. If the update fails, the badge as found is
                // sent, or 0 where there is none.
                auto updated = records.update("_Installation", installation.objectId,
                                              Json{{"badge", Json{{"__op", "Increment"}, {"amount", 1}}}}, service_.now());
                if (!updated.error) installation = std::move(updated.value);
                payload["badge"] = installation.fields.value("badge", Json(0));
            }
            // An installation without an owner still gets the push; it just adds no user to the
            // log.
            auto owner = ownerKey.empty() ? installation.fields.end() : installation.fields.find(ownerKey);
            if (owner != installation.fields.end() && fieldops::isPointer(*owner) && (*owner)["objectId"].is_string())
                targets.insert((*owner)["objectId"].get<std::string>());
            auto id = installation.fields.find("installationId");
            if (id != installation.fields.end() && id->is_string())
                deliveries.emplace_back(id->get<std::string>(), push::deliveredPayload(payload));
        }
        // The row keeps the data as sent, "Increment" included, since the raised numbers went into
        // the copies for each device.
        auto logged = records.create("_Notification", Json{{"where", where.dump()}, {"data", data}}, service_.now());
        if (logged.error) return fail(*logged.error);
        // These rows are what AccessRules::readRestriction looks up, so a user without one cannot
        // see the push in his log. The set gives a user with two devices one row.
        for (const auto& user : targets)
            if (auto e = service_.db().exec("INSERT OR IGNORE INTO notification_targets (notificationId, userId) VALUES (?, ?)",
                                            {logged.value.objectId, user}))
                return fail(*e);
        if (!target.empty())
            if (auto e = service_.pushLog().note(logged.value.objectId, context.userId, target, service_.now(), records))
                return fail(*e);
        if (auto e = tx.commit()) return fail(*e);
    }
    // Outside the transaction's block, so a device hears of a push only after its log row is
    // committed.
    for (const auto& [installationId, payload] : deliveries) service_.deliverPush(installationId, payload);
    // Nothing about who matched: the answer would tell a sender which installations exist.
    return Answer::success();
}

}  // namespace backend
