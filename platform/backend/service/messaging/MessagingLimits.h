#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

// Bounds of the messaging area, chosen with the answer budget: a conversation's attributes
// and name stay a few KB (the app writes a dozen short keys), so a page of a thousand
// conversations stays far inside one answer; a history page or an inbox page stops once its
// text (as written, escapes included) reaches `pageBytes`; an inbox keeps at most
// `inboxEventsPerClient` events, older ones giving way (their messages stay in the history;
// a page gives each such conversation's newest `readBackMessages` of them, within `pageBytes`).
struct MessagingLimits {
    int64_t maxAttributeBytes = 4096;
    int64_t maxAttributeKeys = 32;
    int64_t maxNameBytes = 512;
    int64_t maxGroupMembers = 10;  // the app makes one-to-one conversations only
    int64_t inboxEventsPerClient = 10000;
    int64_t pageBytes = int64_t(2) << 20;
    int64_t maxHistoryPage = 100;
    int64_t maxInboxPage = 500;
    // The read-back of a conversation whose events were let go: the newest hundred, what one
    // chat screen shows a few times over; the rest stay in its history.
    int64_t readBackMessages = 100;

    // "messaging_max_attribute_bytes", "messaging_max_group_members",
    // "messaging_inbox_events_per_client", "messaging_page_bytes", "messaging_read_back_messages";
    // bad ones keep the defaults.
    static MessagingLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
