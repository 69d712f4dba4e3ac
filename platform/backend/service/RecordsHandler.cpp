#include "platform/backend/service/RecordsHandler.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/backend/protocol/JsonBytes.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/AccessRules.h"
#include "platform/backend/service/CanonicalChanges.h"
#include "platform/backend/service/FieldOps.h"
#include "platform/backend/service/ListFieldQueries.h"
#include "platform/backend/service/ListShares.h"
#include "platform/backend/service/MakerCopies.h"
#include "platform/backend/service/NumberProbes.h"
#include "platform/backend/service/RecordArrays.h"
#include "platform/backend/service/RecordCounters.h"
#include "platform/backend/service/RequestBody.h"
#include "platform/backend/service/SaveCondition.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/SkillEffects.h"
#include "platform/backend/service/UserAccounts.h"

namespace backend {

namespace {
using request::fail;
using request::text;

bool isPlainValue(const Json& change) { return !(change.is_object() && change.contains("__op")); }

// A user's mobile number is his own: other users' records come back without it.
void hideOthersPhoneNumbers(Json& node, const std::string& selfId) {
    using namespace std::string_view_literals;
    if (node.is_array()) {
        for (auto& item : node) hideOthersPhoneNumbers(item, selfId);
        return;
    }
    if (!node.is_object()) return;
    auto& entries = node.get_ref<Json::object_t&>();
    // Read in place, nothing copied; a record's wire form has these keys first, in this order,
    // so each is looked for at its place before anywhere else.
    auto entry = [&](std::string_view key, size_t at = 0) {
        if (at < entries.size() && std::string_view(entries.begin()[long(at)].first) == key) return entries.begin() + long(at);
        return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return std::string_view(e.first) == key; });
    };
    auto textOf = [&](Json::object_t::iterator it) -> const std::string* {
        return it != entries.end() && it->second.is_string() ? &it->second.get_ref<const std::string&>() : nullptr;
    };
    if (auto type = entry("__type"sv); type != entries.end()) {
        const auto* name = textOf(type);
        if (!name || std::string_view(*name) != "Object"sv) return;
        const auto* cls = textOf(entry("className"sv, 1));
        const auto* id = textOf(entry("objectId"sv, 2));
        // A user's record whose id is not a text is nobody's own.
        if (cls && std::string_view(*cls) == "_User"sv && (!id || *id != selfId))
            if (auto it = entry("mobilePhoneNumber"sv); it != entries.end()) entries.erase(it);
    }
    for (auto& [key, value] : entries)
        if (value.is_object() || value.is_array()) hideOthersPhoneNumbers(value, selfId);
}
}  // namespace

RecordsHandler::RecordsHandler(Service& service) : service_(service), times_(EffectTimes::storedZone()) {}

Answer RecordsHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    if (operation == "save") return save(body, context);
    if (onlyReads(operation)) return read(operation, body, context, service_.records());
    if (operation == "delete") return remove(body, context);
    return Answer::failure(errc::kCommandUnavailable, "unknown operation records." + operation);
}

bool RecordsHandler::onlyReads(const std::string& operation) const {
    return operation == "fetch" || operation == "find" || operation == "count";
}

Answer RecordsHandler::read(const std::string& operation, const Json& body, const Context& context, RecordStore& store) {
    if (operation == "fetch") return fetch(body, context, store);
    if (operation == "find") return find(body, context, false, store);
    if (operation == "count") return find(body, context, true, store);
    return Answer::failure(errc::kCommandUnavailable, "unknown operation records." + operation);
}

Answer RecordsHandler::save(const Json& body, const Context& context) {
    const std::string className = text(body, "className");
    std::string objectId = text(body, "objectId");
    if (auto e = service_.records().checkClassName(className)) return fail(*e);
    // Devices write the classes the store has; a new class is the operator's to make.
    if (!context.master && !service_.records().hasClass(className))
        return Answer::failure(errc::kOperationForbidden, "no class " + className + ": classes are made by the operator");
    // The rules, the counters and the store all see the changes in their one form.
    const canonical::Writer writer{className, context.master, &service_.db(), service_.config().baseUrl};
    auto canonicalChanges = canonical::changes(body.contains("changes") ? body["changes"] : Json(), service_.records(), writer);
    if (canonicalChanges.error) return fail(*canonicalChanges.error);
    Json changes = std::move(canonicalChanges.value);
    // Whether a number is taken shows in the answer: asks are limited, and counted even when refused.
    if (auto e = numberprobes::admitSave(service_, className, changes, context)) return fail(*e);
    auto& rules = service_.rules();
    auto& records = service_.records();
    Transaction tx(service_.db());
    std::string newPassword;
    const bool isUser = AccessRules::isUserClass(className);
    if (isUser) {
        // The account's secrets and the verified flag are the service's own.
        changes.erase("sessionToken");
        if (!context.master) changes.erase("mobilePhoneVerified");
        if (changes.contains("password")) {
            if (!changes["password"].is_string() || changes["password"].get<std::string>().empty())
                return Answer::failure(errc::kPasswordMissing, "password is missing");
            newPassword = changes["password"];
            changes.erase("password");
        }
    }
    if (AccessRules::isInstallationClass(className) && !context.master) {
        changes["installationId"] = context.installationId;
        if (objectId.empty()) {
            // A device that lost its record id finds its installation again.
            QuerySpec q;
            q.className = "_Installation";
            q.where = Json{{"installationId", context.installationId}};
            q.limit = 1;
            auto found = records.find(q);
            if (!found.error && !found.value.empty()) objectId = found.value.front().objectId;
        }
    }
    // A client's save of what is counted is counted again before it commits.
    const bool counted = !context.master && counters::isCounted(className);
    std::string channelBefore;
    std::optional<listshares::Share> share;  // the saver's part of the post's lists
    Result<StoredRecord> saved;
    if (objectId.empty()) {
        if (auto e = rules.checkCreate(className, changes, context)) return fail(*e);
        // The new record's copies of its maker are taken from his records, not from the client.
        if (!context.master && makercopies::copiesMaker(className)) {
            const makercopies::Sources sources{&service_.db(), service_.config().baseUrl, times_.textAt(service_.now()),
                                               &service_.db()};
            makercopies::fill(className, changes, context.userId, records, sources);
            if (auto e = makercopies::fillReplyName(className, changes, records, sources)) return fail(*e);
        }
        if (counted) counters::prepare(className, changes, true);
        if (auto e = savecondition::check(records, className, objectId, body)) return fail(*e);
        if (isUser) {
            if (newPassword.empty()) return Answer::failure(errc::kPasswordMissing, "password is missing");
            changes["password"] = newPassword;
            auto session = service_.users().signUp(changes, {}, context.newPassword.get());
            if (session.error) return fail(*session.error);
            if (auto e = tx.commit()) return fail(*e);
            return Answer::success(Json{{"record", session.value.user.toWire()}});
        }
        saved = records.create(className, changes, service_.now());
    } else {
        // Read and written without its long lists: a like changes one row of them.
        auto current = records.getWithoutLists(className, objectId);
        if (!current) return Answer::failure(errc::kObjectNotFound, "object not found for update");
        if (auto e = rules.checkUpdate(*current, changes, context, records)) return fail(*e);
        if (!context.master) makercopies::keep(className, changes);
        // Another user's effects are what casting a card gives.
        if (!context.master && fieldops::sameClass(className, "TQSkillProperty") &&
            !skilleffects::isOwnRecord(records, *current, context.userId))
            if (auto e = skilleffects::check(changes, service_.db(), service_.now(), times_)) return fail(*e);
        if (counted) {
            counters::prepare(className, changes, false);
            channelBefore = counters::channelOf(current->fields);
        }
        if (auto e = savecondition::check(records, className, objectId, body)) return fail(*e);
        if (!context.master) share.emplace(*current, context.userId);
        if (isUser) {
            if (auto e = service_.users().checkUnique(changes, objectId)) return fail(*e);
            auto phone = changes.find("mobilePhoneNumber");
            if (phone != changes.end() && isPlainValue(*phone) && current->fields.value("mobilePhoneNumber", Json()) != *phone)
                changes["mobilePhoneVerified"] = false;
            // Sessions opened with the old password end; the caller's own stays.
            const std::string kept = context.userId == objectId ? context.sessionToken : std::string();
            if (!newPassword.empty())
                if (auto e = service_.users().changePassword(objectId, newPassword, kept, context.newPassword.get()))
                    return fail(*e);
        }
        saved = records.update(std::move(*current), changes, service_.now());
    }
    if (saved.error) return fail(*saved.error);
    if (share)
        if (auto e = share->settle(service_.db(), saved.value, service_.config().limits.maxUserCommentsPerPost)) return fail(*e);
    if (counted)
        if (auto e = counters::settle(records, saved.value, channelBefore, service_.now())) return fail(*e);
    if (auto e = tx.commit()) return fail(*e);
    // An update's answer leaves out the lists kept aside: the device keeps its own, changed by the
    // same operations, and takes only the id, the dates and the counters from the answer.
    if (saved.value.listsAside) recordarrays::dropPlaceholders(className, saved.value.fields);
    return Answer::success(Json{{"record", saved.value.takeWire()}});
}

Answer RecordsHandler::fetch(const Json& body, const Context& context, RecordStore& store) {
    Json query = Json::object();
    query["className"] = text(body, "className");
    query["where"] = Json{{"objectId", text(body, "objectId")}};
    query["limit"] = 1;
    if (auto it = body.find("include"); it != body.end()) query["include"] = *it;
    auto answer = find(query, context, false, store);
    if (!answer.ok()) return answer;
    auto& results = answer.body["results"];
    if (results.empty()) return Answer::failure(errc::kObjectNotFound, "object not found");
    // The record moves; the records it includes stay shared.
    Json record = std::move(results[0]);
    answer.body = Json::object();
    answer.body["record"] = std::move(record);
    return answer;
}

Answer RecordsHandler::find(const Json& body, const Context& context, bool count, RecordStore& store) {
    auto [query, error] = QuerySpec::fromJson(body);
    if (error) return fail(*error);
    auto& rules = service_.rules();
    if (auto e = store.checkClassName(query.className)) return fail(*e);
    if (auto e = rules.checkRead(query.className, context)) return fail(*e);
    if (auto e = rules.checkQueryFields(query, context)) return fail(*e);
    if (auto e = listqueries::check(query)) return fail(*e);
    auto restriction = rules.readRestriction(query.className, context);
    if (count) {
        auto n = store.count(query, restriction);
        if (n.error) return fail(*n.error);
        return Answer::success(Json{{"count", n.value}});
    }
    // The records read, those included and the answer's text are counted before they are made;
    // each record comes with the lists it serves the caller only.
    auto held = std::make_shared<AnswerReservation>(service_.answers().open());
    const Reader reader{context.userId, context.master};
    auto found = store.find(query, restriction, held.get(), reader);
    if (found.error) return fail(*found.error);
    std::vector<Json> wire;
    wire.reserve(found.value.size());
    for (auto& r : found.value) wire.push_back(r.takeWire());
    // Others' numbers are hidden in the records found and, once each, in the records included.
    const bool hide = !context.master && (AccessRules::isUserClass(query.className) || !query.include.empty());
    if (hide)
        for (auto& w : wire) hideOthersPhoneNumbers(w, context.userId);
    SharedRecords shared;
    // A document written as the writer writes it spells that key this way only.
    static constexpr std::string_view kNumberKey = "\"mobilePhoneNumber\"";
    const std::boyer_moore_horspool_searcher numberKey(kNumberKey.begin(), kNumberKey.end());
    if (!query.include.empty())
        shared = store.resolveIncludes(
            wire, query.include, [&](const std::string& c) { return rules.mayInclude(c, context); },
            hide ? std::function<void(Json&)>([&](Json& record) { hideOthersPhoneNumbers(record, context.userId); })
                 : std::function<void(Json&)>(),
            [&](std::string_view document) { return std::search(document.begin(), document.end(), numberKey) == document.end(); },
            held.get(), reader);
    if (auto e = held->error()) return fail(*e);
    if (!held->add(expandedTextBytes(wire, shared))) return fail(*held->error());
    Answer answer;
    answer.body["results"] = Json(std::move(wire));  // the list itself moves in
    if (!shared.empty()) answer.shared = std::make_shared<const SharedRecords>(std::move(shared));
    answer.held = std::move(held);
    return answer;
}

Answer RecordsHandler::remove(const Json& body, const Context& context) {
    auto list = body.find("objects");
    if (list == body.end() || !list->is_array()) return Answer::failure(errc::kInvalidJson, "objects are missing");
    Transaction tx(service_.db());
    for (const auto& item : *list) {
        const std::string className = text(item, "className");
        const std::string objectId = text(item, "objectId");
        if (auto e = service_.records().checkClassName(className)) return fail(*e);
        // Read without its long lists: who may delete it never depends on them.
        auto current = service_.records().getWithoutLists(className, objectId);
        if (!current) continue;  // already gone
        bool targeted = false;
        if (AccessRules::isNotificationClass(className)) {
            auto stmt = service_.db().prepare("SELECT 1 FROM notification_targets WHERE notificationId = ? AND userId = ?");
            stmt.bindAll({objectId, context.userId});
            targeted = stmt.step();
        }
        if (auto e = service_.rules().checkDelete(*current, context, targeted)) return fail(*e);
        // A deletion the store could not make is answered as failed; the transaction takes back
        // whatever part of it was made.
        if (auto e = service_.records().remove(className, objectId)) return fail(*e);
        // A post taken out of its channel is no longer counted there.
        if (!context.master && counters::isCounted(className))
            if (auto e = counters::removed(service_.records(), *current, service_.now())) return fail(*e);
        if (auto e = listshares::forget(service_.db(), *current)) return fail(*e);
        if (AccessRules::isUserClass(className))
            if (auto e = service_.users().forgetAccount(objectId)) return fail(*e);
        if (AccessRules::isNotificationClass(className))
            if (auto e = service_.db().exec("DELETE FROM notification_targets WHERE notificationId = ?", {objectId}))
                return fail(*e);
    }
    if (auto e = tx.commit()) return fail(*e);
    return Answer::success();
}

}  // namespace backend
