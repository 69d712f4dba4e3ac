#include "platform/backend/service/messaging/MessagingHandler.h"

#include <cmath>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Database.h"
#include "platform/backend/service/Random.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/ConversationFilter.h"
#include "platform/backend/service/messaging/ConversationSigner.h"

namespace backend {

namespace {

std::string stringOf(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Answer notMember() { return Answer::failure(errc::kOperationForbidden, "only members may do this in a conversation"); }

}  // namespace

MessagingHandler::MessagingHandler(Service& service) : service_(service), store_(service.db()) { store_.createSchema(); }

int64_t MessagingHandler::nowMillis() const { return static_cast<int64_t>(std::floor(service_.now() * 1000)); }

bool MessagingHandler::isOpen(const Context& context) const {
    auto it = connections_.find(context.userId);
    return it != connections_.end() && it->second.count(context.installationId) > 0;
}

Answer MessagingHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    if (context.userId.empty()) return Answer::failure(errc::kSessionMissing, "sign in before using messaging");
    if (operation == "open") return open(body, context);
    if (operation == "close") return close(context);
    // Every other operation needs this device's client opened.
    if (!isOpen(context)) return Answer::failure(errc::kOperationForbidden, "the messaging client is not open");
    if (operation == "createConversation") return createConversation(body, context);
    if (operation == "queryConversations") return queryConversations(body, context);
    if (operation == "updateConversation") return updateConversation(body, context);
    if (operation == "send") return send(body, context);
    if (operation == "ack") return ack(body, context);
    if (operation == "history") return history(body, context);
    return Answer::failure(errc::kCommandUnavailable, "unknown operation messaging." + operation);
}

Answer MessagingHandler::open(const Json& body, const Context& context) {
    std::string clientId = stringOf(body, "clientId");
    // Opening as anyone else would let a device read and send as that user.
    if (clientId != context.userId)
        return Answer::failure(errc::kOperationForbidden, "the messaging client opens only for the signed-in user");
    // Only the device holding the installation's secret opens from it.
    if (context.installationId.empty())
        return Answer::failure(errc::kOperationForbidden, "the messaging client opens only from this device's installation");
    if (auto e = ConversationSigner::verify(service_, clientId, "", {}, "", body.value("signature", Json())))
        return Answer::failure(e->code, e->description);
    // Events the store could not take out of the inbox stay there for the next open; this one
    // fails and the client stays as it was.
    Json pending = Json::array();
    {
        Transaction tx(service_.db());
        auto events = store_.takeEvents(clientId);
        if (!events.error) events.error = tx.commit();
        if (events.error) return Answer::failure(events.error->code, events.error->description);
        for (auto& event : events.value) pending.push_back(std::move(event));
    }
    // A device has one messaging user: another user's connection from it ends here.
    for (auto it = connections_.begin(); it != connections_.end();) {
        it->second.erase(context.installationId);
        it = it->second.empty() ? connections_.erase(it) : std::next(it);
    }
    connections_[clientId].insert(context.installationId);
    return Answer::success(Json{{"pending", pending}});
}

Answer MessagingHandler::close(const Context& context) {
    auto it = connections_.find(context.userId);
    if (it != connections_.end()) {
        it->second.erase(context.installationId);
        if (it->second.empty()) connections_.erase(it);
    }
    return Answer::success();
}

Answer MessagingHandler::createConversation(const Json& body, const Context& context) {
    auto members = body.find("m");
    if (members == body.end() || !members->is_array()) return Answer::failure(errc::kInvalidJson, "members missing");
    // Members keep the given order; the creator is always one of them (first when not named).
    Json m = Json::array();
    bool creatorNamed = std::find(members->begin(), members->end(), Json(context.userId)) != members->end();
    if (!creatorNamed) m.push_back(context.userId);
    for (const auto& member : *members) {
        if (!member.is_string()) return Answer::failure(errc::kInvalidJson, "member ids are strings");
        if (std::find(m.begin(), m.end(), member) == m.end()) m.push_back(member);
    }
    auto attr = body.find("attr");
    if (attr != body.end() && !attr->is_object() && !attr->is_null())
        return Answer::failure(errc::kInvalidJson, "attributes are a dictionary");
    // The client signs the member list as it sends it.
    std::vector<std::string> targets;
    for (const auto& member : *members) targets.push_back(member.get<std::string>());
    if (auto e = ConversationSigner::verify(service_, context.userId, "", targets, "", body.value("signature", Json())))
        return Answer::failure(e->code, e->description);
    if (auto e = service_.config().limits.checkRecord(Json{{"m", m}, {"attr", attr != body.end() ? *attr : Json()}}))
        return Answer::failure(e->code, e->description);
    double now = service_.now();
    Json c{{"objectId", random::objectId(ids_)},
           {"name", body.contains("name") && body["name"].is_string() ? body["name"] : Json(nullptr)},
           {"m", m},
           {"attr", attr != body.end() && attr->is_object() ? *attr : Json::object()},
           {"c", context.userId},
           {"createdAt", now},
           {"updatedAt", now}};
    Transaction tx(service_.db());
    if (auto e = store_.insertConversation(c)) return Answer::failure(e->code, e->description);
    if (auto e = tx.commit()) return Answer::failure(e->code, e->description);
    return Answer::success(c);
}

Answer MessagingHandler::queryConversations(const Json& body, const Context& context) {
    ConversationFilter filter(body.contains("where") ? body["where"] : Json::object());
    if (!filter.valid()) return Answer::failure(errc::kInvalidQuery, "invalid conversation conditions");
    int64_t limit = kDefaultLimit;
    if (body.contains("limit") && body["limit"].is_number_integer()) limit = body["limit"].get<int64_t>();
    limit = std::clamp<int64_t>(limit, 1, kMaxLimit);
    Json results = Json::array();
    // Only the caller's own conversations are visible to it.
    for (auto& c : store_.conversationsOf(context.userId)) {
        if (static_cast<int64_t>(results.size()) >= limit) break;
        if (filter.matches(c)) results.push_back(std::move(c));
    }
    return Answer::success(Json{{"results", results}});
}

Answer MessagingHandler::updateConversation(const Json& body, const Context& context) {
    auto c = store_.conversation(stringOf(body, "objectId"));
    if (!c) return Answer::failure(errc::kObjectNotFound, "no such conversation");
    if (!store_.isMember((*c)["objectId"], context.userId)) return notMember();
    if (body.contains("name")) {
        if (!body["name"].is_string() && !body["name"].is_null()) return Answer::failure(errc::kInvalidJson, "bad name");
        (*c)["name"] = body["name"];
    }
    if (body.contains("attr")) {
        if (!body["attr"].is_object()) return Answer::failure(errc::kInvalidJson, "attributes are a dictionary");
        (*c)["attr"] = body["attr"];  // the whole dictionary is replaced
    }
    if (auto e = service_.config().limits.checkRecord(*c)) return Answer::failure(e->code, e->description);
    (*c)["updatedAt"] = service_.now();
    if (auto e = store_.updateConversation(*c)) return Answer::failure(e->code, e->description);
    return Answer::success(*c);
}

Answer MessagingHandler::send(const Json& body, const Context& context) {
    auto c = store_.conversation(stringOf(body, "conv"));
    if (!c) return Answer::failure(errc::kObjectNotFound, "no such conversation");
    if (!store_.isMember((*c)["objectId"], context.userId)) return notMember();
    auto content = body.find("content");
    if (content == body.end() || !content->is_string()) return Answer::failure(errc::kInvalidJson, "content missing");
    const int64_t maxBytes = service_.config().limits.maxChatMessageBytes;
    if (int64_t(content->get_ref<const std::string&>().size()) > maxBytes)
        return Answer::failure(errc::kObjectTooLarge, "a message is at most " + std::to_string(maxBytes) + " bytes");
    Json message{{"id", random::token(ids_, 12)},
                 {"conv", (*c)["objectId"]},
                 {"from", context.userId},
                 {"content", *content},
                 {"timestamp", nowMillis()},
                 {"receipt", body.value("receipt", false)}};
    // A message some member would never receive is not kept: the sender is told it failed.
    Transaction tx(service_.db());
    if (auto e = store_.insertMessage(message)) return Answer::failure(e->code, e->description);
    std::vector<std::string> receivers;
    for (const auto& member : (*c)["m"])
        if (member != context.userId) receivers.push_back(member.get<std::string>());
    if (auto e = deliver(receivers, Json{{"type", "message"}, {"message", message}, {"conv", *c}}))
        return Answer::failure(e->code, e->description);
    if (auto e = tx.commit()) return Answer::failure(e->code, e->description);
    return Answer::success(Json{{"id", message["id"]}, {"timestamp", message["timestamp"]}});
}

Answer MessagingHandler::ack(const Json& body, const Context& context) {
    auto message = store_.message(stringOf(body, "id"));
    if (!message) return Answer::failure(errc::kObjectNotFound, "no such message");
    auto c = store_.conversation((*message)["conv"]);
    if (!c || !store_.isMember((*c)["objectId"], context.userId) || (*message)["from"] == context.userId)
        return notMember();
    if (!(*message)["receipt"].get<bool>()) return Answer::success();
    // A receipt the sender would never receive leaves the message undelivered, so the next ack
    // sends it again.
    int64_t at = nowMillis();
    Transaction tx(service_.db());
    auto first = store_.markDelivered((*message)["id"], at);
    if (first.error) return Answer::failure(first.error->code, first.error->description);
    if (first.value)
        if (auto e = deliver({(*message)["from"].get<std::string>()},
                             Json{{"type", "receipt"}, {"message", *message}, {"conv", *c}, {"deliveredAt", at}}))
            return Answer::failure(e->code, e->description);
    if (auto e = tx.commit()) return Answer::failure(e->code, e->description);
    return Answer::success();
}

Answer MessagingHandler::history(const Json& body, const Context& context) {
    std::string convId = stringOf(body, "conv");
    if (!store_.isMember(convId, context.userId)) return notMember();
    int64_t before = body.contains("beforeTimestamp") && body["beforeTimestamp"].is_number_integer()
                         ? body["beforeTimestamp"].get<int64_t>()
                         : INT64_MAX;
    int64_t limit = body.contains("limit") && body["limit"].is_number_integer() ? body["limit"].get<int64_t>() : 20;
    limit = std::clamp<int64_t>(limit, 1, kMaxLimit);
    Json messages = Json::array();
    for (auto& m : store_.history(convId, before, stringOf(body, "beforeId"), limit)) messages.push_back(std::move(m));
    return Answer::success(Json{{"messages", messages}});
}

std::vector<std::string> MessagingHandler::linesOf(const std::string& clientId) const {
    std::vector<std::string> out;
    auto it = connections_.find(clientId);
    if (it == connections_.end()) return out;
    for (const auto& installationId : it->second)
        if (service_.hasPushReceiver(receiverKey(installationId))) out.push_back(receiverKey(installationId));
    return out;
}

fnd::MaybeError MessagingHandler::deliver(const std::vector<std::string>& clientIds, const Json& event) {
    // What waits in inboxes is written first: should the store fail one, nothing has gone out
    // yet, and the caller takes its write back. (A client not open, or open with its line down,
    // as a server's lost WebSocket, gets it with its next open.)
    std::vector<std::pair<std::string, std::vector<std::string>>> online;
    for (const auto& clientId : clientIds) {
        auto lines = linesOf(clientId);
        if (!lines.empty()) online.emplace_back(clientId, std::move(lines));
        else if (auto e = store_.queueEvent(clientId, event)) return e;
    }
    for (const auto& [clientId, lines] : online) {
        bool taken = false;
        for (const auto& line : lines) taken = service_.deliverPush(line, event) || taken;
        // Its lines went down since they were looked at.
        if (!taken)
            if (auto e = store_.queueEvent(clientId, event)) return e;
    }
    return std::nullopt;
}

}  // namespace backend
