#include "platform/backend/messaging/ImDelivery.h"

#include <algorithm>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

namespace {
std::optional<int64_t> numberIn(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}
}  // namespace

std::shared_ptr<ImDelivery> ImDelivery::make(Caller call, Handler handle) {
    return std::shared_ptr<ImDelivery>(new ImDelivery(std::move(call), std::move(handle)));
}

Json ImDelivery::acknowledgement() const {
    Json body = Json::object();
    if (position_) body["upTo"] = *position_;
    if (!read_.empty()) body["read"] = read_;
    return body;
}

void ImDelivery::acknowledged(const Json& told) {
    if (auto upTo = numberIn(told, "upTo")) acked_ = std::max(acked_.value_or(*upTo), *upTo);
    if (!told.contains("read")) return;
    for (const auto& entry : told["read"]) {
        auto it = std::find(read_.begin(), read_.end(), entry);
        if (it != read_.end()) read_.erase(it);
    }
}

void ImDelivery::opening(Json& body) {
    stopped_ = false;
    ++generation_;
    paging_ = true;
    acking_ = gathering_ = retryScheduled_ = false;
    backoff_ = kFirstRetrySeconds;
    openAck_ = acknowledgement();
    for (const auto& [key, value] : openAck_.items()) body[key] = value;
}

bool ImDelivery::openFailed(const Answer& answer) {
    ++generation_;
    paging_ = gathering_ = retryScheduled_ = false;
    if (answer.code != errc::kAcknowledgementAhead) return false;
    forgetPlace();
    return true;
}

void ImDelivery::forgetPlace() {
    position_.reset();
    acked_.reset();
    read_ = Json::array();
}

void ImDelivery::takePage(const Json& page) { pageAnswered(openAck_, page); }

void ImDelivery::pageAnswered(const Json& told, const Json& page) {
    auto keep = shared_from_this();
    paging_ = false;
    backoff_ = kFirstRetrySeconds;
    acknowledged(told);
    if (!page.is_object()) return;
    // What the inbox let go is older than anything it kept: handed on first. A conversation
    // read part way is told read through what came; its rest comes with the next page, before
    // its kept events.
    if (auto missed = page.find("missed"); missed != page.end() && missed->is_array()) {
        for (const auto& entry : *missed) {
            if (!entry.is_object() || !entry.contains("conv") || !entry["conv"].is_string()) continue;
            const bool receipts = entry.value("kind", "") == "receipt";
            const auto messages = entry.find("messages");
            for (const auto& m : messages != entry.end() && messages->is_array() ? *messages : Json::array()) {
                Json event{{"type", receipts ? "receipt" : "message"}, {"message", m}, {"conv", entry["conv"]}};
                if (receipts) event["deliveredAt"] = m.is_object() ? m.value("deliveredAt", Json(0)) : Json(0);
                if (handle_(event) != Outcome::kept) {
                    // The entry stays on the service: the page comes again.
                    retryLater();
                    return;
                }
            }
            Json read{{"conv", entry["conv"]}, {"through", entry.value("through", Json())}};
            if (receipts) read["kind"] = "receipt";
            read_.push_back(std::move(read));
        }
    }
    // The page's events follow the place it was asked from, and one another.
    std::optional<int64_t> prev = numberIn(told, "upTo");
    auto events = page.find("pending");
    for (const auto& event : events != page.end() && events->is_array() ? *events : Json::array()) {
        auto seq = event.is_object() ? numberIn(event, "seq") : std::nullopt;
        if (!seq) continue;
        Json entry{{"event", event}};
        if (prev) entry["prev"] = *prev;
        waiting_.try_emplace(*seq, std::move(entry));
        prev = seq;
    }
    const bool more = page.value("more", false);
    // Events up to "through" that the page did not hold were let go or are gone: the place
    // moves past them.
    if (auto through = numberIn(page, "through"); through && !more && (!prev || *through > *prev)) {
        Json entry = Json::object();
        if (prev) entry["prev"] = *prev;
        waiting_.try_emplace(*through, std::move(entry));
    }
    // The next page, asked right after, carries the acknowledgement.
    paging_ = more;
    drain();
    if (more && !retryScheduled_) askPage();
}

void ImDelivery::takeCopy(const Json& event) {
    if (stopped_ || !event.is_object()) return;
    auto seq = numberIn(event, "seq");
    if (!seq) {
        // Not numbered: nothing to order it by or acknowledge.
        if (!paging_ && !held_) handle_(event);
        return;
    }
    if (position_ && *seq <= *position_) return;
    if (waiting_.size() >= kMaxWaiting && !waiting_.count(*seq)) {
        // It stays on the service and comes with a page.
        if (!paging_) askPage();
        return;
    }
    Json entry{{"event", event}};
    if (auto prev = numberIn(event, "prev")) entry["prev"] = *prev;
    waiting_.try_emplace(*seq, std::move(entry));
    if (!paging_) drain();
}

void ImDelivery::resume() {
    if (!held_) return;
    held_ = false;
    drain();
}

void ImDelivery::stop() {
    stopped_ = true;
    ++generation_;
    waiting_.clear();
    paging_ = acking_ = gathering_ = held_ = retryScheduled_ = false;
}

void ImDelivery::drain() {
    if (held_ || stopped_) return;
    // A handler may let go of the client that owns this.
    auto keep = shared_from_this();
    while (!waiting_.empty()) {
        auto it = waiting_.begin();
        const int64_t seq = it->first;
        if (position_ && seq <= *position_) {
            waiting_.erase(it);
            continue;
        }
        // One before it has not come yet.
        if (auto prev = numberIn(it->second, "prev"); position_ && prev && *prev > *position_) break;
        if (it->second.contains("event")) {
            const Outcome outcome = handle_(it->second["event"]);
            if (outcome == Outcome::waiting) {
                held_ = true;
                acknowledge();
                return;
            }
            if (outcome == Outcome::notKept) {
                retryLater();
                return;
            }
        }
        position_ = seq;
        waiting_.erase(it);
    }
    // A gap: what is missing is asked for.
    if (!waiting_.empty() && !paging_) askPage();
    acknowledge();
}

void ImDelivery::askPage() {
    paging_ = true;
    retryScheduled_ = false;
    Json told = acknowledgement();
    std::weak_ptr<ImDelivery> weak = weak_from_this();
    call_("messaging.pending", told, [weak, told, generation = generation_](Answer answer) {
        auto self = weak.lock();
        if (!self || self->stopped_ || generation != self->generation_) return;
        if (answer.code == errc::kAcknowledgementAhead) return self->placeRefused();
        if (!answer.ok()) return self->retryLater();
        self->pageAnswered(told, answer.body);
    });
}

void ImDelivery::placeRefused() {
    // The service never sent what this place names (its store is older than this client's
    // place): the place is forgotten and the inbox read from the installation's place there;
    // what comes twice is dropped by the store.
    forgetPlace();
    waiting_.clear();
    askPage();
}

void ImDelivery::retryLater() {
    paging_ = true;
    retryScheduled_ = true;
    const double delay = backoff_;
    backoff_ = std::min(backoff_ * 2, kLastRetrySeconds);
    std::weak_ptr<ImDelivery> weak = weak_from_this();
    fnd::DispatchQueue::main()->asyncAfter(delay, [weak, generation = generation_] {
        auto self = weak.lock();
        if (self && !self->stopped_ && generation == self->generation_) self->askPage();
    });
}

void ImDelivery::acknowledge() {
    if (stopped_ || acking_ || gathering_) return;
    const double wait = lastTold_ ? *lastTold_ + kAckGatherSeconds - fnd::Clock::shared().monotonic() : 0;
    if (wait <= 0) return tellKept();
    gathering_ = true;
    std::weak_ptr<ImDelivery> weak = weak_from_this();
    fnd::DispatchQueue::main()->asyncAfter(wait, [weak, generation = generation_] {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->gathering_ = false;
        self->tellKept();
    });
}

void ImDelivery::tellKept() {
    // A page being asked for carries the acknowledgement itself.
    if (stopped_ || acking_ || paging_) return;
    const bool newer = position_ && (!acked_ || *position_ > *acked_);
    if (!newer && read_.empty()) return;
    acking_ = true;
    lastTold_ = fnd::Clock::shared().monotonic();
    Json told = acknowledgement();
    std::weak_ptr<ImDelivery> weak = weak_from_this();
    call_("messaging.received", told, [weak, told, generation = generation_](Answer answer) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->acking_ = false;
        if (answer.ok()) {
            self->ackDelay_ = kFirstRetrySeconds;
            self->acknowledged(told);
            self->acknowledge();
            return;
        }
        if (answer.code == errc::kAcknowledgementAhead) {
            if (!self->paging_) self->placeRefused();
            return;
        }
        // Told again after a pause (or sooner, with a page or an open).
        const double delay = self->ackDelay_;
        self->ackDelay_ = std::min(delay * 2, kLastRetrySeconds);
        fnd::DispatchQueue::main()->asyncAfter(delay, [weak, generation] {
            auto self = weak.lock();
            if (self && generation == self->generation_) self->tellKept();
        });
    });
}

}  // namespace backend
