#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The keys and values this application carries in a conversation's attributes (read by
// every member's device) and in a text message's attributes (read by the receiver). They are
// a contract between both chat partners' devices.
namespace TQChatAttributes {

// Conversation attributes.
inline constexpr const char* kType = "type";
inline constexpr const char* kSpecial = "special";
inline constexpr const char* kActivityId = "aId";
inline constexpr const char* kActivityImage = "aImage";
inline constexpr const char* kActivityContent = "aContent";
inline constexpr const char* kActivityName = "aName";
inline constexpr const char* kAvatarStr = "avatarStr";
inline constexpr const char* kCreatorId = "creatorId";
inline constexpr const char* kSpecialConvId = "specialConvId";
inline constexpr const char* kActivityTitle = "aTitle";
inline constexpr const char* kActivityLocation = "aLocation";
inline constexpr const char* kIsNew = "isNew";
inline constexpr const char* kShowSpecial = "showSpecial";

// Message attributes (one key per message).
inline constexpr const char* kIsSkillMessage = "isSkillMessage";
inline constexpr const char* kHasChoosed = "hasChoosed";
inline constexpr const char* kChoosedResult = "choosedResult";

// Texts that travel with those message attributes.
inline constexpr const char* kSkillNoticeFormat = "我已对你释放技能［%@］：%@";
inline constexpr const char* kRevealRequestText = "跟你聊的很开心，想要更了解你，可以请你现身吗？";
inline constexpr const char* kRevealAcceptText = "我已现身";
inline constexpr const char* kRevealRefuseText = "我不现身";

// The attributes of a chat started from an activity are built by the chat entry
// (TQChat::chatDicInitToUser); "special" is written 0 or 1 only.

// A copy of `current` with one key changed, as a writer sends the whole dictionary back.
fnd::Dictionary withValue(const fnd::Dictionary& current, const std::string& key, fnd::Value value);

// Message attributes and texts.
fnd::Dictionary skillNoticeAttributes();
std::string skillNoticeText(const std::string& skillName, const std::string& skillDetail);
fnd::Dictionary revealRequestAttributes();
fnd::Dictionary revealAnswerAttributes(bool accepted);
std::string revealAnswerText(bool accepted);

// Reading rules: numbers and booleans by value (missing reads 0 / NO); missing strings nil.
int64_t integerValue(const fnd::Dictionary& attributes, const std::string& key);
bool boolValue(const fnd::Dictionary& attributes, const std::string& key);
std::optional<std::string> stringValue(const fnd::Dictionary& attributes, const std::string& key);

// The one rule every screen reads the appearance by. "special" missing or 0: made normal;
// 1: made shapeshifted; any other value (a string, 2, a boolean...) is taken as shapeshifted,
// so that a malformed conversation never shows a real name or avatar.
bool isMadeShapeshifted(const fnd::Dictionary& attributes);
// The asked member accepted to reveal himself: "showSpecial" YES (true or 1), nothing else.
bool isRevealed(const fnd::Dictionary& attributes);
// A chat is shown shapeshifted while it was made shapeshifted and is not revealed.
bool isShownShapeshifted(const fnd::Dictionary& attributes);

// Whether the partner is shown with the activity's snapshot ("aName", "aTitle", "aLocation",
// "avatarStr"): shown shapeshifted, "creatorId" among the ids of "specialConvId", "creatorId"
// not the signed-in user, and the partner's current shapeshifted name still equals "aName".
bool showsActivitySnapshot(const fnd::Dictionary& attributes, const std::string& selfId,
                           const std::string& partnerShapeshiftedName);

}  // namespace TQChatAttributes
