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
// `inboxEventsPerClient` events, older ones giving way (their messages stay in the history, and
// pages read them back, `readBackMessages` of a conversation at a time, within `pageBytes`).
struct MessagingLimits {
    int64_t maxAttributeBytes = 4096;
    int64_t maxAttributeKeys = 32;
    int64_t maxNameBytes = 512;
    int64_t maxGroupMembers = 10;  // the app makes one-to-one conversations only
    int64_t inboxEventsPerClient = 10000;
    // Installations of one user that hold a place in her inbox: her phone, a second phone or a
    // tablet, and room for a reinstall or two (each makes a new installation; the old one,
    // idle, goes first). Each costs a row and what it missed; past it the one seen longest ago
    // goes, and comes back from the events then kept.
    int64_t inboxInstallationsPerUser = 5;
    int64_t pageBytes = int64_t(2) << 20;
    int64_t maxHistoryPage = 100;
    int64_t maxInboxPage = 500;
    // The read-back of a conversation whose events were let go, a page at a time: a hundred,
    // what one chat screen shows a few times over.
    int64_t readBackMessages = 100;

    // "messaging_max_attribute_bytes", "messaging_max_group_members",
    // "messaging_inbox_events_per_client", "messaging_inbox_installations_per_user",
    // "messaging_page_bytes", "messaging_read_back_messages";
    // bad ones keep the defaults.
    static MessagingLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
