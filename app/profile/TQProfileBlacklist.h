#pragma once

#include <functional>
#include <string>

// Puts a user on the device's blacklist and removes the conversations with that user from the
// chat list: the chat store's room rows and the ids in the signed-in user's conversation list
// (the messages themselves stay in the store).
//
// A shapeshift name ("card#serial") is matched against the "aName" attribute that a
// shapeshifted conversation carries; a real nickname against the nickname of the other member
// of each conversation, whatever characters it holds. Which of the two a name is, the caller
// knows from the appearance the user was shown in.
class TQProfileBlacklist {
public:
    static constexpr const char* kPartnerNameAttribute = "aName";

    // Records the name and answers the text to show at once ("加入黑名单成功", or
    // "请勿重复加入黑名单" when it is listed already); `done` runs once the rooms were looked at,
    // with or without an error.
    static std::string blacklist(const std::string& name, bool isShapeshiftName, std::function<void()> done);
};
