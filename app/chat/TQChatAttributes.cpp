/*
 * Builds and reads the attribute dictionaries that chat partners exchange. The writers return
 * small new dictionaries or a changed copy. The appearance rules build on each other:
 * showsActivitySnapshot() asks isShownShapeshifted(), which combines isMadeShapeshifted() with
 * isRevealed().
 */
#include "app/chat/TQChatAttributes.h"


namespace TQChatAttributes {

namespace {

// The value is exactly the number n (as an integer, a whole double or, for 1, YES).
bool isExactly(const fnd::Value& v, int64_t n) {
    if (v.isInt()) return v.asInt() == n;
    if (v.isDouble()) return v.asDouble() == static_cast<double>(n);
    if (v.isBool()) return n == 1 && v.asBool();
    return false;
}

}  // namespace

fnd::Dictionary withValue(const fnd::Dictionary& current, const std::string& key, fnd::Value value) {
    // The caller's dictionary stays as it was, and the other keys are carried along.
    fnd::Dictionary copy = current;
    copy.set(key, std::move(value));
    return copy;
}

fnd::Dictionary skillNoticeAttributes() { return fnd::Dictionary{{kIsSkillMessage, fnd::Value(true)}}; }

std::string skillNoticeText(const std::string& skillName, const std::string& skillDetail) {
    // The wording repeats kSkillNoticeFormat, so a change to one must be made in the other.
    return "我已对你释放技能［" + skillName + "］：" + skillDetail;
}

fnd::Dictionary revealRequestAttributes() { return fnd::Dictionary{{kHasChoosed, fnd::Value(false)}}; }

fnd::Dictionary revealAnswerAttributes(bool accepted) {
    return fnd::Dictionary{{kChoosedResult, fnd::Value(accepted)}};
}

std::string revealAnswerText(bool accepted) { return accepted ? kRevealAcceptText : kRevealRefuseText; }

int64_t integerValue(const fnd::Dictionary& attributes, const std::string& key) { return attributes[key].asInt(); }

bool boolValue(const fnd::Dictionary& attributes, const std::string& key) { return attributes[key].asBool(); }

std::optional<std::string> stringValue(const fnd::Dictionary& attributes, const std::string& key) {
    const fnd::Value& v = attributes[key];
    if (!v.isString()) return std::nullopt;
    return v.asString();
}

bool isMadeShapeshifted(const fnd::Dictionary& attributes) {
    // A missing key has to be told apart from a present value of the wrong type: the first reads
    // as normal, the second as shapeshifted.
    if (!attributes.contains(kSpecial)) return false;
    const fnd::Value& special = attributes[kSpecial];
    // Only a numeric zero, 0 or 0.0, reads as normal; the boolean false falls through to true.
    if (special.isInt() || special.isDouble()) return !isExactly(special, 0);
    return true;
}

bool isRevealed(const fnd::Dictionary& attributes) { return isExactly(attributes[kShowSpecial], 1); }

bool isShownShapeshifted(const fnd::Dictionary& attributes) {
    return isMadeShapeshifted(attributes) && !isRevealed(attributes);
}

bool showsActivitySnapshot(const fnd::Dictionary& attributes, const std::string& selfId,
                           const std::string& partnerShapeshiftedName) {
    if (!isShownShapeshifted(attributes)) return false;
    auto creatorId = stringValue(attributes, kCreatorId);
    // Without a creator, or when the creator is the signed-in user, the snapshot does not describe
    // the partner.
    if (!creatorId || creatorId->empty() || *creatorId == selfId) return false;
    bool listed = false;
    for (const auto& id : attributes[kSpecialConvId].asArray())
        if (id.isString() && id.asString() == *creatorId) listed = true;
    if (!listed) return false;
    auto name = stringValue(attributes, kActivityName);
    // Once the partner's shapeshifted name differs from the stored one, the snapshot is no longer
    // used.
    return name && *name == partnerShapeshiftedName;
}

}  // namespace TQChatAttributes
