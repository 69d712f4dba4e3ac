/*
 * Turns a user of either kind into the values the pill shows. Each factory first brings its record
 * into the common Source and then hands that to fill, so the look is decided in one place
 * whichever record it came from. Pictures follow from the gender, while the title and the voice
 * icon also depend on the clock.
 */
#include "app/viewmodel/TQUserInfoViewModel.h"

#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/YVTimeSystem.h"
#include "app/viewmodel/TQGenderLook.h"

namespace {
// A chat user reads missing text as empty; here that is no value.
std::optional<std::string> text(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}
}  // namespace

TQUserInfoViewModel TQUserInfoViewModel::initWithCDUser(const CDUser& user, bool special) {
    Source s;
    s.cardNo = user.cardNo();
    s.cardNumber = text(user.cardNumber());
    s.gender = user.gender();
    s.locationStr = text(user.locationStr());
    s.nickname = text(user.nickname());
    s.avatarUrl = text(user.avatarUrl());
    s.userTitle = text(user.userTitle());
    s.userTitleEndDate = text(user.userTitleEndDate());
    s.autoMessageEndDate = text(user.autoMessageEndDate());
    TQUserInfoViewModel m;
    m.fill(s, special);
    return m;
}

// A null user still gives a usable model: it is filled from an empty Source (gender 0, no texts),
// and only getCardNum stays without a value.
TQUserInfoViewModel TQUserInfoViewModel::initWithUser(const std::shared_ptr<backend::BackendUser>& user, bool special) {
    TQUserInfoViewModel m;
    m.fill(sourceOf(user), special);
    if (user) m.setGetCardNum(std::to_string(TQCustomUser(user).freeCardNum()));
    return m;
}

TQUserInfoViewModel::Source TQUserInfoViewModel::sourceOf(const std::shared_ptr<backend::BackendUser>& user) {
    Source s;
    if (!user) return s;
    TQCustomUser u(user);
    s.cardNo = u.cardNo();
    s.cardNumber = u.cardNumber();
    s.gender = u.gender();
    s.locationStr = u.locationStr();
    s.nickname = u.nickname();
    s.avatarUrl = u.avatarUrl();
    // Without this record the title and both end dates stay unset, so fill shows no title.
    if (auto property = u.skillProperty()) {
        s.userTitle = property->userTitle();
        s.userTitleEndDate = property->userTitleEndDate();
        s.autoMessageEndDate = property->autoMessageEndDate();
    }
    return s;
}

void TQUserInfoViewModel::fill(const Source& s, bool special) {
    auto clock = YVTimeSystem::sharedInstance();
    setIsSpecial(special);
    // The shapeshifted look takes picture and name from the card and leaves the real avatar and
    // nickname out; the gender pictures below stay the user's own.
    if (special) {
        auto card = TQShareFunction::defaultFunc()->fetchCardObjectByNo(s.cardNo);
        setProfileImageStr(TQGenderLook::cardFigureName(s.cardNo));
        setProfileNameStr(TQGenderLook::shapeshiftedName(card ? card->cardName() : std::nullopt, s.cardNumber));
    } else {
        setProfileImageStr(s.avatarUrl.value_or(""));
        setProfileNameStr(s.nickname.value_or(""));
    }
    setProfileDefaultImage(TQGenderLook::image(TQGenderLook::placeholderAvatarName(s.gender)));
    setProfileGenderImage(TQGenderLook::image(TQGenderLook::genderIconName(s.gender)));
    setProfileTitleImage(TQGenderLook::image(TQGenderLook::titleBackgroundName(s.gender)));
    // When skipped, the title keeps its initial no value, which relies on fill running once on a
    // fresh model.
    if (s.userTitle && !clock->curDateStrMoreThanDateStr(s.userTitleEndDate)) setProfileTitleStr(s.userTitle);
    setProfileLocInfoStr(s.locationStr);
    setProfileLocImage(TQGenderLook::image(TQGenderLook::locationIconName(s.gender)));
    // 2 is the view's code for no icon: a user of gender 1 gives 1 while the effect runs and 2
    // once its end date has passed.
    setVoiceIconGender(clock->curDateStrMoreThanDateStr(s.autoMessageEndDate) ? 2 : s.gender);
}
