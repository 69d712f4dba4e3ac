#include "platform/backend/service/records/RecordsHandler.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/backend/protocol/JsonBytes.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/AccessRules.h"
#include "platform/backend/service/records/ListFieldQueries.h"
#include "platform/backend/service/RequestBody.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend {

namespace {
using request::fail;
using request::text;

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

RecordsHandler::RecordsHandler(Service& service) : service_(service) {}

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
    save::Save s(service_, body, context);
    if (auto e = save::canonicalForm(s)) return fail(*e);
    if (auto e = save::fieldSchema(s)) return fail(*e);
    if (auto e = save::accessRules(s)) return fail(*e);
    if (auto e = save::storeReserve(s)) return fail(*e);
    Transaction tx(service_.db());
    if (auto e = save::hooksBefore(s)) return fail(*e);
    if (auto e = save::countersBefore(s)) return fail(*e);
    if (auto e = save::store(s)) return fail(*e);
    if (auto e = save::hooksAfter(s)) return fail(*e);
    if (auto e = save::countersAfter(s)) return fail(*e);
    return save::afterCommit(s, tx);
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
    // The steps of a find: the class, the access rules, the store's own bounds on queries of the
    // lists it keeps aside, the class's own hook, then the store read under the rules' restriction.
    if (auto e = store.checkClassName(query.className)) return fail(*e);
    if (auto e = rules.checkRead(query.className, context)) return fail(*e);
    if (auto e = rules.checkQueryFields(query, context)) return fail(*e);
    if (auto e = listqueries::check(store.schema(), query)) return fail(*e);
    if (const auto* hooks = context.master ? nullptr : service_.serverCode().hooksOf(query.className))
        if (auto e = hooks->onFind(query, context)) return fail(*e);
    auto restriction = rules.readRestriction(query.className, context);
    if (count) {
        auto n = store.count(query, restriction);
        if (n.error) return fail(*n.error);
        return Answer::success(Json{{"count", n.value}});
    }
    // The records read, those included and the answer's text are counted before they are made;
    // each record comes with the lists it serves the caller only.
    auto held = std::make_shared<AnswerReservation>(service_.answers().open(context));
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
    auto& records = service_.records();
    const auto& code = service_.serverCode();
    Transaction tx(service_.db());
    for (const auto& item : *list) {
        const std::string className = text(item, "className");
        const std::string objectId = text(item, "objectId");
        if (auto e = records.checkClassName(className)) return fail(*e);
        // Read without its long lists: who may delete it never depends on them.
        auto current = records.getWithoutLists(className, objectId);
        if (!current) continue;  // already gone
        bool targeted = false;
        if (AccessRules::isNotificationClass(className)) {
            auto stmt = service_.db().prepare("SELECT 1 FROM notification_targets WHERE notificationId = ? AND userId = ?");
            stmt.bindAll({objectId, context.userId});
            targeted = stmt.step();
        }
        if (auto e = service_.rules().checkDelete(*current, context, targeted)) return fail(*e);
        WriteScope scope{records, service_.db(), context, service_.now(), service_.config().baseUrl, service_.config().limits};
        const DeleteEvent deleted{*current, scope};
        const ClassHooks* hooks = code.hooksOf(className);
        if (hooks && !context.master)
            if (auto e = hooks->beforeDelete(deleted)) return fail(*e);
        // A deletion the store could not make is answered as failed; the transaction takes back
        // whatever part of it was made.
        if (auto e = records.remove(className, objectId)) return fail(*e);
        if (const auto* counters = context.master ? nullptr : code.countersOf(className))
            if (auto e = counters->removed(deleted)) return fail(*e);
        if (hooks)
            if (auto e = hooks->afterDelete(deleted)) return fail(*e);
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
