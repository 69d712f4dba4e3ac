#include "app/chat/TQChatAttributes.h"

#include "app/model/TQActivity.h"
#include "app/viewmodel/TQActivityViewModel.h"

namespace TQChatAttributes {

namespace {

bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

fnd::Dictionary conversationAttributes(const std::shared_ptr<TQActivity>& source, const std::string& starterId,
                                       const std::optional<std::string>& addressedUserId) {
    fnd::Dictionary d;
    if (!source) return d;
    const TQActivity& activity = *source;
    int64_t special = activity.isSpecial() == 1 ? 1 : 0;
    d.set(kType, fnd::Value(0));
    d.set(kSpecial, fnd::Value(special));
    d.set(kActivityId, fnd::Value(activity.objectId()));
    if (activity.imageType() != 0) {
        d.set(kActivityImage, fnd::Value("theme_dynamic_" + std::to_string(activity.imageType()) + ".jpg"));
    } else {
        auto photo = activity.activityPhoto();
        d.set(kActivityImage, fnd::Value(photo ? photo->url() : std::string()));
    }
    if (auto content = activity.activityContent(); hasText(content)) d.set(kActivityContent, fnd::Value(*content));
    if (special != 1) return d;

    // The author as the feed shows him shapeshifted: card name and serial, card figure.
    TQActivityViewModel look = TQActivityViewModel::initWithModel(source);
    auto creator = activity.creator();
    std::string creatorId = creator ? creator->objectId() : std::string();
    d.set(kActivityName, fnd::Value(look.nickname().value_or("")));
    d.set(kAvatarStr, fnd::Value(look.avatarImageUrl().value_or("")));
    d.set(kCreatorId, fnd::Value(creatorId));
    std::string addressed = hasText(addressedUserId) ? *addressedUserId : creatorId;
    d.set(kSpecialConvId, fnd::Value(fnd::Array{fnd::Value(activity.objectId()), fnd::Value(starterId),
                                                fnd::Value(addressed)}));
    if (auto title = activity.creatorTitle(); hasText(title)) d.set(kActivityTitle, fnd::Value(*title));
    if (auto location = activity.creatorLocation(); hasText(location)) d.set(kActivityLocation, fnd::Value(*location));
    return d;
}

fnd::Dictionary withValue(const fnd::Dictionary& current, const std::string& key, fnd::Value value) {
    fnd::Dictionary copy = current;
    copy.set(key, std::move(value));
    return copy;
}

fnd::Dictionary skillNoticeAttributes() { return fnd::Dictionary{{kIsSkillMessage, fnd::Value(true)}}; }

std::string skillNoticeText(const std::string& skillName, const std::string& skillDetail) {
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

bool isShownShapeshifted(const fnd::Dictionary& attributes) {
    return integerValue(attributes, kSpecial) == 1 && !boolValue(attributes, kShowSpecial);
}

bool showsActivitySnapshot(const fnd::Dictionary& attributes, const std::string& selfId,
                           const std::string& partnerShapeshiftedName) {
    if (!isShownShapeshifted(attributes)) return false;
    auto creatorId = stringValue(attributes, kCreatorId);
    if (!creatorId || creatorId->empty() || *creatorId == selfId) return false;
    bool listed = false;
    for (const auto& id : attributes[kSpecialConvId].asArray())
        if (id.isString() && id.asString() == *creatorId) listed = true;
    if (!listed) return false;
    auto name = stringValue(attributes, kActivityName);
    return name && *name == partnerShapeshiftedName;
}

}  // namespace TQChatAttributes
