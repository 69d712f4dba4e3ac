#include "platform/backend/service/messaging/MessagingHandler.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/backend/protocol/JsonBytes.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/AnswerBudget.h"
#include "platform/backend/service/push/ClientPushLog.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/ChatQuota.h"
#include "platform/backend/service/messaging/ConversationFilter.h"
#include "platform/backend/service/messaging/ConversationSigner.h"

namespace backend {

namespace {

std::string stringOf(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Answer signInFirst() { return Answer::failure(errc::kSessionMissing, "sign in before using messaging"); }
Answer notMember() { return Answer::failure(errc::kOperationForbidden, "only members may do this in a conversation"); }
Answer failed(const fnd::Error& e) { return Answer::failure(e.code, e.description); }

// An answer's items counted as written: into the answer budget, and against the page's size
// (the first item always fits, so every page moves on).
class Page {
public:
    Page(const Service& service, int64_t pageBytes)
        : held_(std::make_shared<AnswerReservation>(service.answers().open())), pageBytes_(size_t(pageBytes)) {}
    enum class Fit { taken, full, refused };
    Fit add(const Json& item) {
        const size_t bytes = writtenBytes(item) + 1;  // and its comma
        if (items_ > 0 && pageBytes_ > 0 && bytes_ + bytes > pageBytes_) return Fit::full;
        if (!held_->add(bytes)) return Fit::refused;
        bytes_ += bytes;
        ++items_;
        return Fit::taken;
    }
    // The answer with what the page holds, or the budget's refusal.
    Answer answer(Json body) {
        if (auto e = held_->error()) return failed(*e);
        Answer a = Answer::success(std::move(body));
        a.held = held_;
        return a;
    }

private:
    std::shared_ptr<AnswerReservation> held_;
    size_t pageBytes_;
    size_t bytes_ = 0;
    size_t items_ = 0;
};

bool isTypeZero(const Json& attr) {
    auto type = attr.find("type");
    return type == attr.end() || type->is_null() || (type->is_number() && type->get<double>() == 0);
}

}  // namespace

MessagingHandler::MessagingHandler(Service& service)
    : service_(service), store_(service.db()), inbox_(service.db()), limits_(service.config().messaging) {
    store_.createSchema();
    inbox_.createSchema();
}

int64_t MessagingHandler::nowMillis() const { return static_cast<int64_t>(std::floor(service_.now() * 1000)); }

bool MessagingHandler::isOpen(const Context& context) const { return sentTo(context).has_value(); }

std::optional<int64_t> MessagingHandler::sentTo(const Context& context) const {
    std::lock_guard lock(connectionsMutex_);
    auto it = connections_.find(context.userId);
    if (it == connections_.end()) return std::nullopt;
    auto device = it->second.find(context.installationId);
    if (device == it->second.end()) return std::nullopt;
    return device->second;
}

void MessagingHandler::noteSent(const std::string& clientId, const std::string& installationId, int64_t seq) {
    std::lock_guard lock(connectionsMutex_);
    auto it = connections_.find(clientId);
    if (it == connections_.end()) return;
    auto device = it->second.find(installationId);
    if (device != it->second.end()) device->second = std::max(device->second, seq);
}

std::optional<Answer> MessagingHandler::withoutClient(const Context& context) const {
    if (context.userId.empty()) return signInFirst();
    if (!isOpen(context)) return Answer::failure(errc::kOperationForbidden, "the messaging client is not open");
    return std::nullopt;
}

bool MessagingHandler::onlyReads(const std::string& operation) const {
    return operation == "queryConversations" || operation == "history";
}

Answer MessagingHandler::read(const std::string& operation, const Json& body, const Context& context, RecordStore& store) {
    if (auto refused = withoutClient(context)) return *refused;
    MessagingStore reader(store.database());
    if (operation == "queryConversations") return queryConversations(body, context, reader);
    return history(body, context, reader);
}

bool MessagingHandler::answersAside(const std::string& operation) const { return operation == "received"; }

std::optional<Answer> MessagingHandler::answerAside(const std::string& operation, const Json& body, const Context& context) {
    if (operation != "received") return std::nullopt;
    if (auto refused = withoutClient(context)) return *refused;
    std::optional<int64_t> upTo;
    std::vector<MessagingInbox::ReadBack> read;
    if (auto refused = acknowledgement(body, upTo, read)) return *refused;
    // Conversations read back change what the inbox remembers: the writer does that.
    if (!read.empty()) return std::nullopt;
    if (upTo) {
        // A number past what this device was sent is the writer's to judge (and refuse).
        auto sent = sentTo(context);
        if (!sent || *upTo > *sent) return std::nullopt;
        places_.note(context.userId, context.installationId, *upTo);
    }
    return Answer::success();
}

void MessagingHandler::writeAside() {
    auto places = places_.takeAll();
    if (places.empty()) return;
    // Places the store cannot take now stay noted for the next commit.
    Transaction tx(service_.db());
    for (const auto& [key, upTo] : places)
        if (auto e = writePlace(key.first, key.second, upTo)) {
            places_.putBack(places);
            return;
        }
    if (tx.commit()) places_.putBack(places);
}

fnd::MaybeError MessagingHandler::writePlace(const std::string& clientId, const std::string& installationId,
                                             int64_t upTo) {
    // A place that went meanwhile (its installation opened by another user, or let go past
    // the bound) is not made again by what was noted for it.
    auto known = inbox_.seen(clientId, installationId, nowMillis());
    if (known.error || !known.value) return known.error;
    auto e = inbox_.acknowledge(clientId, installationId, upTo, {});
    // Only a number that was sent is noted: one that is not any more (its write was taken
    // back) is no place.
    if (e && e->code == errc::kAcknowledgementAhead) return std::nullopt;
    return e;
}

fnd::MaybeError MessagingHandler::writePlaces(const std::string& clientId) {
    auto places = places_.take(clientId);
    for (const auto& [key, upTo] : places)
        if (auto e = writePlace(key.first, key.second, upTo)) {
            places_.putBack(places);
            return e;
        }
    return std::nullopt;
}

Answer MessagingHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    if (context.userId.empty()) return signInFirst();
    if (operation == "open") return open(body, context);
    if (operation == "close") return close(context);
    // Every other operation needs this device's client opened.
    if (auto refused = withoutClient(context)) return *refused;
    if (operation == "pending") return pendingPage(context, body, false);
    if (operation == "received") return received(body, context);
    if (operation == "createConversation") return createConversation(body, context);
    if (operation == "queryConversations") return queryConversations(body, context, store_);
    if (operation == "updateConversation") return updateConversation(body, context);
    if (operation == "send") return send(body, context);
    if (operation == "ack") return ack(body, context);
    if (operation == "history") return history(body, context, store_);
    return Answer::failure(errc::kCommandUnavailable, "unknown operation messaging." + operation);
}

Answer MessagingHandler::counted(Answer answer) const {
    if (!answer.ok()) return answer;
    auto held = std::make_shared<AnswerReservation>(service_.answers().open());
    if (!held->add(writtenBytes(answer.body))) return failed(*held->error());
    answer.held = std::move(held);
    return answer;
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
        return failed(*e);
    // An acknowledgement the store could not carry out leaves the inbox as it was; this open
    // fails and the client stays as it was.
    Answer page = pendingPage(context, body, true);
    if (!page.ok()) return page;
    std::lock_guard lock(connectionsMutex_);
    // A device has one messaging user: another user's connection from it ends here.
    for (auto it = connections_.begin(); it != connections_.end();) {
        it->second.erase(context.installationId);
        it = it->second.empty() ? connections_.erase(it) : std::next(it);
    }
    connections_[clientId][context.installationId] = newestIn(page.body);
    return page;
}

std::optional<Answer> MessagingHandler::acknowledgement(const Json& body, std::optional<int64_t>& upTo,
                                                        std::vector<MessagingInbox::ReadBack>& read) const {
    if (auto it = body.find("upTo"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer()) return Answer::failure(errc::kInvalidJson, "\"upTo\" is an event's number");
        upTo = it->get<int64_t>();
    }
    auto it = body.find("read");
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_array() || int64_t(it->size()) > limits_.maxInboxPage)
        return Answer::failure(errc::kInvalidJson, "\"read\" lists at most " + std::to_string(limits_.maxInboxPage) +
                                                       " conversations read back");
    for (const auto& entry : *it) {
        const auto conv = entry.is_object() ? entry.find("conv") : entry.end();
        const auto through = entry.is_object() ? entry.find("through") : entry.end();
        const auto kind = entry.is_object() ? entry.find("kind") : entry.end();
        if (conv == entry.end() || !conv->is_string() ||
            (through != entry.end() && !through->is_string() && !through->is_null()) ||
            (kind != entry.end() && *kind != "message" && *kind != "receipt"))
            return Answer::failure(errc::kInvalidJson,
                                   "a conversation read back is {\"conv\", \"through\", \"kind\"?: \"receipt\"}");
        read.push_back({conv->get<std::string>(),
                        through != entry.end() && through->is_string()
                            ? std::optional<std::string>(through->get<std::string>())
                            : std::nullopt,
                        kind != entry.end() && *kind == "receipt"});
    }
    return std::nullopt;
}

fnd::MaybeError MessagingHandler::acknowledge(const Context& context, std::optional<int64_t> upTo,
                                              const std::vector<MessagingInbox::ReadBack>& read) {
    if (auto e = inbox_.enter(context.userId, context.installationId, nowMillis(), limits_.inboxInstallationsPerUser))
        return e;
    if (auto e = writePlaces(context.userId)) return e;
    return inbox_.acknowledge(context.userId, context.installationId, upTo, read);
}

int64_t MessagingHandler::newestIn(const Json& page) {
    int64_t newest = page.value("through", int64_t(0));
    if (auto events = page.find("pending"); events != page.end() && events->is_array())
        for (const auto& e : *events) newest = std::max(newest, e.value("seq", int64_t(0)));
    return newest;
}

Answer MessagingHandler::pendingPage(const Context& context, const Json& body, bool opening) {
    std::optional<int64_t> upTo;
    std::vector<MessagingInbox::ReadBack> read;
    if (auto refused = acknowledgement(body, upTo, read)) return *refused;
    Transaction tx(service_.db());
    if (auto e = acknowledge(context, upTo, read)) return failed(*e);
    Page page(service_, limits_.pageBytes);
    bool refused = false;
    MessagingInbox::PageBounds bounds{limits_.maxInboxPage, limits_.readBackMessages, limits_.pageBytes};
    auto taken = inbox_.page(context.userId, context.installationId, bounds, [&](const Json& item) {
        auto fit = page.add(item);
        refused = refused || fit == Page::Fit::refused;
        return fit == Page::Fit::taken;
    });
    if (taken.error) return failed(*taken.error);
    if (auto e = tx.commit()) return failed(*e);
    // Past the budget the page waits on the service for an answer that can hold it; an open
    // still opens, and its client asks for the page.
    if (refused) return opening ? Answer::success(Json{{"pending", Json::array()}, {"more", true}}) : page.answer({});
    Json answer{{"pending", Json(std::move(taken.value.events))}};
    if (!taken.value.missed.empty()) answer["missed"] = Json(std::move(taken.value.missed));
    if (taken.value.more) answer["more"] = true;
    else answer["through"] = taken.value.through;
    if (!opening) noteSent(context.userId, context.installationId, newestIn(answer));
    return page.answer(std::move(answer));
}

Answer MessagingHandler::received(const Json& body, const Context& context) {
    std::optional<int64_t> upTo;
    std::vector<MessagingInbox::ReadBack> read;
    if (auto refused = acknowledgement(body, upTo, read)) return *refused;
    Transaction tx(service_.db());
    if (auto e = acknowledge(context, upTo, read)) return failed(*e);
    if (auto e = tx.commit()) return failed(*e);
    return Answer::success();
}

Answer MessagingHandler::close(const Context& context) {
    std::lock_guard lock(connectionsMutex_);
    auto it = connections_.find(context.userId);
    if (it != connections_.end()) {
        it->second.erase(context.installationId);
        if (it->second.empty()) connections_.erase(it);
    }
    return Answer::success();
}

fnd::MaybeError MessagingHandler::checkShape(const Json& c, const std::string& maker, bool newMembers) {
    auto refuse = [](const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); };
    auto tooLarge = [](const std::string& text) { return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain, text); };
    const Json& attr = c["attr"];
    const Json& members = c["m"];
    if (c["name"].is_string() && int64_t(c["name"].get_ref<const std::string&>().size()) > limits_.maxNameBytes)
        return tooLarge("a conversation's name is at most " + std::to_string(limits_.maxNameBytes) + " bytes");
    if (int64_t(attr.size()) > limits_.maxAttributeKeys || int64_t(writtenBytes(attr)) > limits_.maxAttributeBytes)
        return tooLarge("a conversation's attributes are at most " + std::to_string(limits_.maxAttributeKeys) + " keys in " +
                        std::to_string(limits_.maxAttributeBytes) + " bytes");
    // A one-to-one conversation holds its two people only: a third one in it would be handed
    // their chat, and would split the look-up of the two.
    if (isTypeZero(attr) && members.size() != 2)
        return refuse("a one-to-one conversation has exactly two members: its maker and one other user");
    if (members.size() < 2 || int64_t(members.size()) > limits_.maxGroupMembers)
        return refuse("a conversation has from 2 to " + std::to_string(limits_.maxGroupMembers) + " members");
    for (const auto& member : newMembers ? members : Json::array()) {
        const auto& id = member.get_ref<const std::string&>();
        if (id != maker && !service_.records().getWithoutLists("_User", id))
            return fnd::Error(errc::kObjectNotFound, kBackendErrorDomain, "no user " + id.substr(0, 64));
    }
    return std::nullopt;
}

Answer MessagingHandler::createConversation(const Json& body, const Context& context) {
    auto members = body.find("m");
    if (members == body.end() || !members->is_array()) return Answer::failure(errc::kInvalidJson, "members missing");
    if (int64_t(members->size()) > limits_.maxGroupMembers + 1)
        return Answer::failure(errc::kOperationForbidden,
                               "a conversation has at most " + std::to_string(limits_.maxGroupMembers) + " members");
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
    if (body.contains("name") && !body["name"].is_string() && !body["name"].is_null())
        return Answer::failure(errc::kInvalidJson, "bad name");
    // The client signs the member list as it sends it.
    std::vector<std::string> targets;
    for (const auto& member : *members) targets.push_back(member.get<std::string>());
    if (auto e = ConversationSigner::verify(service_, context.userId, "", targets, "", body.value("signature", Json())))
        return failed(*e);
    double now = service_.now();
    Json c{{"objectId", random::objectId(ids_)},
           {"name", body.contains("name") && body["name"].is_string() ? body["name"] : Json(nullptr)},
           {"m", m},
           {"attr", attr != body.end() && attr->is_object() ? *attr : Json::object()},
           {"c", context.userId},
           {"createdAt", now},
           {"updatedAt", now}};
    if (auto e = checkShape(c, context.userId, true)) return failed(*e);
    Transaction tx(service_.db());
    if (auto e = chatquota::admitConversation(service_, context, int64_t(writtenBytes(c)))) return failed(*e);
    if (auto e = store_.insertConversation(c)) return failed(*e);
    // Its maker talks to its other members.
    std::vector<std::string> others;
    for (const auto& member : m)
        if (member != context.userId) others.push_back(member.get<std::string>());
    if (auto e = service_.pushLog().reaches().noteTalk(context.userId, others, now)) return failed(*e);
    if (auto e = tx.commit()) return failed(*e);
    return counted(Answer::success(c));
}

Answer MessagingHandler::queryConversations(const Json& body, const Context& context, MessagingStore& store) {
    ConversationFilter filter(body.contains("where") ? body["where"] : Json::object());
    if (!filter.valid()) return Answer::failure(errc::kInvalidQuery, "invalid conversation conditions");
    int64_t limit = kDefaultLimit;
    if (body.contains("limit") && body["limit"].is_number_integer()) limit = body["limit"].get<int64_t>();
    limit = std::clamp<int64_t>(limit, 1, kMaxLimit);
    // A query's page is whole (the app asks for its conversations by id, a thousand at a time):
    // its size is bounded by the conversations' own bounds, and the budget refuses the rest.
    Page page(service_, 0);
    Json results = Json::array();
    // Only the caller's own conversations are visible to it.
    auto e = store.findConversations(context.userId, filter, limit, [&](Json c) {
        if (page.add(c) != Page::Fit::taken) return false;
        results.push_back(std::move(c));
        return true;
    });
    if (e) return failed(*e);
    return page.answer(Json{{"results", std::move(results)}});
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
    if (auto e = checkShape(*c, context.userId, false)) return failed(*e);
    (*c)["updatedAt"] = service_.now();
    if (auto e = store_.updateConversation(*c)) return failed(*e);
    return counted(Answer::success(*c));
}

Answer MessagingHandler::send(const Json& body, const Context& context) {
    // Only the members are read for a message: the conversation's own record only when the
    // sender is not among them, to tell which refusal it is.
    const std::string convId = stringOf(body, "conv");
    const auto members = store_.members(convId);
    if (std::find(members.begin(), members.end(), context.userId) == members.end())
        return store_.conversation(convId) ? notMember() : Answer::failure(errc::kObjectNotFound, "no such conversation");
    auto content = body.find("content");
    if (content == body.end() || !content->is_string()) return Answer::failure(errc::kInvalidJson, "content missing");
    const int64_t maxBytes = service_.config().limits.maxChatMessageBytes;
    if (int64_t(content->get_ref<const std::string&>().size()) > maxBytes)
        return Answer::failure(errc::kObjectTooLarge, "a message is at most " + std::to_string(maxBytes) + " bytes");
    std::vector<std::string> receivers;
    for (const auto& member : members)
        if (member != context.userId) receivers.push_back(member);
    // What reaches each receiver passes the one per-target limiter before anything is stored
    // (outside the message's transaction: a refusal stays counted against the sender).
    auto& reaches = service_.pushLog().reaches();
    const double now = service_.now();
    if (auto e = reaches.admit("chat", context.userId, receivers, now, service_.pushLog().limits().chatRates(), "messages"))
        return failed(*e);
    Json message{{"id", random::token(ids_, 12)},
                 {"conv", convId},
                 {"from", context.userId},
                 {"content", *content},
                 {"timestamp", nowMillis()},
                 {"receipt", body.value("receipt", false)}};
    // A message some member would never receive is not kept: the sender is told it failed.
    Transaction tx(service_.db());
    if (auto e = chatquota::admitMessage(service_, context, int64_t(content->get_ref<const std::string&>().size())))
        return failed(*e);
    if (auto e = store_.insertMessage(message)) return failed(*e);
    // Writing in a conversation answers its other members: they are no strangers to him now.
    if (auto e = reaches.noteTalk(context.userId, receivers, now)) return failed(*e);
    if (auto e = deliver(receivers, "message", message, 0)) return failed(*e);
    if (auto e = tx.commit()) return failed(*e);
    return Answer::success(Json{{"id", message["id"]}, {"timestamp", message["timestamp"]}});
}

Answer MessagingHandler::ack(const Json& body, const Context& context) {
    auto message = store_.message(stringOf(body, "id"));
    if (!message) return Answer::failure(errc::kObjectNotFound, "no such message");
    if (!store_.isMember((*message)["conv"], context.userId) || (*message)["from"] == context.userId) return notMember();
    if (!(*message)["receipt"].get<bool>()) return Answer::success();
    // A receipt the sender would never receive leaves the message undelivered, so the next ack
    // sends it again.
    int64_t at = nowMillis();
    Transaction tx(service_.db());
    auto first = store_.markDelivered((*message)["id"], at);
    if (first.error) return failed(*first.error);
    if (first.value)
        if (auto e = deliver({(*message)["from"].get<std::string>()}, "receipt", *message, at)) return failed(*e);
    if (auto e = tx.commit()) return failed(*e);
    return Answer::success();
}

Answer MessagingHandler::history(const Json& body, const Context& context, MessagingStore& store) {
    std::string convId = stringOf(body, "conv");
    if (!store.isMember(convId, context.userId)) return notMember();
    int64_t before = body.contains("beforeTimestamp") && body["beforeTimestamp"].is_number_integer()
                         ? body["beforeTimestamp"].get<int64_t>()
                         : INT64_MAX;
    int64_t limit = body.contains("limit") && body["limit"].is_number_integer() ? body["limit"].get<int64_t>() : 20;
    limit = std::clamp<int64_t>(limit, 1, limits_.maxHistoryPage);
    Page page(service_, limits_.pageBytes);
    std::vector<Json> newestFirst;
    bool more = false;
    store.historyNewestFirst(convId, before, stringOf(body, "beforeId"), limit, [&](Json m) {
        if (page.add(m) != Page::Fit::taken) {
            more = true;
            return false;
        }
        newestFirst.push_back(std::move(m));
        return true;
    });
    Json messages = Json::array();
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) messages.push_back(std::move(*it));
    Json answer{{"messages", std::move(messages)}};
    if (more) answer["more"] = true;
    return page.answer(std::move(answer));
}

std::vector<std::string> MessagingHandler::linesOf(const std::string& clientId) const {
    std::vector<std::string> out;
    std::lock_guard lock(connectionsMutex_);
    auto it = connections_.find(clientId);
    if (it == connections_.end()) return out;
    for (const auto& [installationId, sent] : it->second)
        if (service_.hasPushReceiver(receiverKey(installationId))) out.push_back(installationId);
    return out;
}

fnd::MaybeError MessagingHandler::deliver(const std::vector<std::string>& clientIds, const std::string& type,
                                          const Json& message, int64_t deliveredAt) {
    // Every event is kept in its user's inbox until each of her installations acknowledges it;
    // should the store fail one, nothing has gone out yet and the caller takes its write back.
    // Her open clients' lines get a copy (after the commit), numbered with the event before it.
    std::vector<std::pair<std::string, MessagingInbox::Numbered>> queued;
    for (const auto& clientId : clientIds) {
        MessagingInbox::Numbered numbered;
        // Its bound counts only what her installations have not said they stored.
        if (auto e = writePlaces(clientId)) return e;
        if (auto e = inbox_.queue(clientId, type, message["id"].get<std::string>(), deliveredAt,
                                  limits_.inboxEventsPerClient, numbered))
            return e;
        queued.emplace_back(clientId, numbered);
    }
    for (const auto& [clientId, numbered] : queued) {
        auto lines = linesOf(clientId);
        if (lines.empty()) continue;
        // The event names its conversation; the client reads the conversation when it needs it.
        Json event{{"type", type}, {"message", message}, {"conv", message["conv"]}, {"seq", numbered.seq},
                   {"prev", numbered.prev}};
        if (type == "receipt") event["deliveredAt"] = deliveredAt;
        for (const auto& installationId : lines) {
            noteSent(clientId, installationId, numbered.seq);
            service_.deliverPush(receiverKey(installationId), event);
        }
    }
    return std::nullopt;
}

}  // namespace backend
