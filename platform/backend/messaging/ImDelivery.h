#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/protocol/Message.h"

namespace backend {

// What the service sends a messaging client, handed on once and in the service's order, and
// acknowledged once kept. Events come numbered in pages of the client's inbox (the open's,
// then "pending"'s) and as copies on the push line (which also name the event before them);
// a page begins with the conversations whose events the inbox let go, each with the next of
// their messages (or receipts), oldest first, read back page after page to the end before the
// conversation's kept events come. Each is handed on in turn: an event already handed on is dropped, a copy that came
// before its turn waits for the ones before it (asked for with a page when they are not on
// their way), and nothing goes on past one its handler did not keep. The service hears the
// number of the newest kept event ("upTo") and the conversations read back ("read") with the
// next page asked for, or in a "received" of their own, one at a time and at most one each
// kAckGatherSeconds: what is kept meanwhile is told together, so a stream of messages costs a
// request every so often rather than one each (what is not yet told may only come again, and
// is dropped as handed on).
//
// A page that fails is asked again after a pause that grows from kFirstRetrySeconds to
// kLastRetrySeconds; so is the rest once a handler did not keep one, and so is an
// acknowledgement that was not heard. Main thread only; timers
// on the main queue.
class ImDelivery : public std::enable_shared_from_this<ImDelivery> {
public:
    enum class Outcome {
        kept,     // handed on and kept (or left aside on purpose): acknowledged
        waiting,  // cannot be handed on yet: it and what follows wait for resume()
        notKept,  // handed on but not kept: it and what follows come again
    };
    using Handler = std::function<Outcome(const Json& event)>;
    using Caller = std::function<void(const std::string& kind, Json body, std::function<void(Answer)> onMain)>;

    static constexpr double kFirstRetrySeconds = 0.5;
    static constexpr double kLastRetrySeconds = 30;
    // Copies on the line kept while waiting for their turn; later ones come with a page.
    static constexpr size_t kMaxWaiting = 1000;
    static constexpr double kAckGatherSeconds = 1;

    static std::shared_ptr<ImDelivery> make(Caller call, Handler handle);

    // An open is asked with what has been kept so far ("upTo", "read" into `body`); until its
    // page is taken, copies from the line wait. Whatever was scheduled before is dropped.
    void opening(Json& body);
    // The open's or a pending page's answer.
    void takePage(const Json& page);
    // The open failed: nothing is asked again until the next open. True when it was refused
    // for the place it told (never sent by the service): the place is forgotten, and the
    // open is to be asked again.
    bool openFailed(const Answer& answer);
    // A copy from the push line.
    void takeCopy(const Json& event);
    // A handler that answered `waiting` can go on now.
    void resume();
    // The client closed: everything waiting is dropped, nothing more is asked.
    void stop();

    // The newest event handed on and kept (none before the first page).
    std::optional<int64_t> position() const { return position_; }

private:
    ImDelivery(Caller call, Handler handle) : call_(std::move(call)), handle_(std::move(handle)) {}
    void pageAnswered(const Json& told, const Json& page);
    void drain();
    void askPage();
    // Tells what was kept: now, or once kAckGatherSeconds have passed since the last telling.
    void acknowledge();
    void tellKept();
    void retryLater();
    // The service refused the place told: forgotten, and the inbox asked for afresh.
    void placeRefused();
    void forgetPlace();
    // What has been kept and not yet told, as the service takes it: {"upTo"?, "read"?}.
    Json acknowledgement() const;
    void acknowledged(const Json& told);

    Caller call_;
    Handler handle_;
    std::optional<int64_t> position_;
    std::optional<int64_t> acked_;
    // Read back and kept, not yet told: {"conv","through"}.
    Json read_ = Json::array();
    Json openAck_ = Json::object();  // what the open being asked tells
    // By number: {"event", "prev"?}; a page's events follow one another.
    std::map<int64_t, Json> waiting_;
    bool paging_ = false;   // a page is asked for (or waits for its retry)
    bool retryScheduled_ = false;
    bool acking_ = false;     // a "received" is on its way
    bool gathering_ = false;  // one will be, once its pause has passed
    std::optional<double> lastTold_;  // when the last "received" went (monotonic seconds)
    bool stopped_ = false;
    bool held_ = false;     // a handler answered `waiting`
    double backoff_ = kFirstRetrySeconds;
    double ackDelay_ = kFirstRetrySeconds;
    uint64_t generation_ = 0;  // scheduled retries of an older one are dropped
};

}  // namespace backend
