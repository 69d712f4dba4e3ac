/*
 * Turns an activity into the ready-made texts and images its display needs. The special flag
 * decides between two looks: a shapeshifted activity takes name and figure from a card in the
 * shared catalogue, an ordinary one takes the creator's nickname and avatar. Gender picks the
 * icons and title background in both cases. The comment count text is set before the details line,
 * which is built from it.
 */
#include "app/viewmodel/TQActivityViewModel.h"

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQGenderLook.h"
#include "app/viewmodel/TQTimeText.h"

namespace {

// Whether the user of that id is among the liking users (stops at the first match).
bool likedBy(const fnd::Array& likes, const std::string& userId) {
    // Without a user id nothing counts as liked, even if a liking user's own id were empty.
    if (userId.empty()) return false;
    for (const auto& like : likes) {
        auto user = like.as<backend::BackendObject>();
        if (user && user->objectId() == userId) return true;
    }
    return false;
}

}  // namespace

// The card is looked up by number; when the catalogue lacks it, the name is built from an absent
// card name and the serial number.
std::optional<std::string> TQActivityViewModel::shownName(const TQActivity& activity) {
    if (activity.isSpecial() == 0) return activity.creatorNickname();
    auto card = TQShareFunction::defaultFunc()->fetchCardObjectByNo(activity.creatorCardNo());
    return TQGenderLook::shapeshiftedName(card ? card->cardName() : std::nullopt, activity.creatorCardNumber());
}

TQActivityViewModel TQActivityViewModel::initWithModel(const std::shared_ptr<TQActivity>& activity) {
    TQActivityViewModel m;
    // A null activity yields a model with nothing set.
    if (!activity) return m;
    const TQActivity& a = *activity;
    std::string me = tq::currentUserId();
    auto creator = a.creator();

    m.setIsSpecial(a.isSpecial() != 0);
    // An empty current id must not match a creator, so it is ruled out before the comparison.
    m.setIsSelf(creator && !me.empty() && creator->objectId() == me);

    auto card = TQShareFunction::defaultFunc()->fetchCardObjectByNo(a.creatorCardNo());

    int64_t gender = a.creatorGender();
    m.setGender(gender);
    m.setAvatarDefaultImage(TQGenderLook::image(TQGenderLook::placeholderAvatarName(gender)));
    m.setGenderIcon(TQGenderLook::image(TQGenderLook::genderIconName(gender)));
    m.setLocationIcon(TQGenderLook::image(TQGenderLook::locationIconName(gender)));
    m.setTitleIcon(TQGenderLook::stretchableTitleBackground(gender));

    if (m.isSpecial()) {
        // A card missing from the catalogue (not loaded yet) is card number 0.
        m.setAvatarImageUrl(TQGenderLook::cardFigureName(card ? card->cardNo() : 0));
        m.setLineIcon(ui::Image::named("boundary_shapeshifting"));
        m.setSpecialImage(ui::Image::named("label_shapeshifting-"));
    } else {
        // The avatar is read from the creator's user object, while nickname, title and gender come
        // from the activity's own fields.
        m.setAvatarImageUrl(creator ? TQCustomUser(creator).avatarUrl() : std::nullopt);
        m.setLineIcon(TQGenderLook::image(TQGenderLook::separatorLineName(gender)));
    }

    m.setNickname(shownName(a));
    m.setTitle(a.creatorTitle());
    if (auto tag = a.creatorAvatarTag()) m.setAvatarTagImageArray(TQShareFunction::avatarTagImageViewAnimationArray(tag));
    m.setActivityContent(a.activityContent());

    m.setCommentNumStr(std::to_string(a.commentNum()) + "条评论");
    std::string ago = tq::timeAgoText(a.createdAt());
    if (auto location = a.creatorLocation()) {
        // With 3 comments the line reads location, "3条评论" and the time, joined by "·".
        m.setDetails(*location + "·" + m.commentNumStr() + "·" + ago);
    } else {
        m.setDetails(m.commentNumStr() + "·" + ago);
        // Takes back the gender's location icon set above, so no pin stands beside a line without
        // a place.
        m.setLocationIcon(nullptr);
    }

    // Every type but the own photo gets a built-in theme image at once. An own photo only passes
    // on its URL, and without a usable URL neither image nor URL is set.
    if (a.imageType() != tq::kImageTypeOwnPhoto) {
        m.setActivityImage(TQShareFunction::defaultFunc()->getActivityDefaultThemeImage(a.imageType()));
    } else if (auto photo = a.activityPhoto(); photo && !photo->url().empty()) {
        m.setActivityImageUrl(photo->url());
    }

    m.setLikeImage(ui::Image::named(likedBy(a.likes(), me) ? "dynamic_icon_like_selected_35&30"
                                                           : "dynamic_icon_like_default_35&30"));
    m.setLikeNumStr(std::to_string(a.likeNum()));
    if (auto channel = a.channel()) m.setChannelName(channel->channelName());
    return m;
}
