/*
 * Builds the head of a profile in one pass from the user record, the card looked up by the user's
 * card number and the server clock. The shapeshifted look changes only the picture and the name;
 * gender images, card face, countdown and effects are filled the same way in both looks.
 */
#include "app/viewmodel/TQProfileViewModel.h"

#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/YVTimeSystem.h"
#include "app/viewmodel/TQCardCountdown.h"
#include "app/viewmodel/TQGenderLook.h"

TQProfileViewModel TQProfileViewModel::initWithUser(const std::shared_ptr<backend::BackendUser>& user, bool special) {
    TQProfileViewModel m;
    m.setIsSpecial(special);
    // Without a user the model carries only the special flag.
    if (!user) return m;
    auto clock = YVTimeSystem::sharedInstance();  // effects run on the server clock
    TQCustomUser u(user);
    auto card = TQShareFunction::defaultFunc()->fetchCardObjectByNo(u.cardNo());
    auto property = u.skillProperty();
    int64_t gender = u.gender();

    if (special) {
        m.setProfileImageStr(TQGenderLook::cardFigureName(u.cardNo()));
        m.setProfileNameStr(TQGenderLook::shapeshiftedName(card ? card->cardName() : std::nullopt, u.cardNumber()));
    } else {
        m.setProfileImageStr(u.avatarUrl());
        m.setProfileNameStr(u.nickname().value_or(""));
    }
    m.setProfileDefaultImage(TQGenderLook::image(TQGenderLook::placeholderAvatarName(gender)));
    m.setProfileGenderImage(TQGenderLook::image(TQGenderLook::genderIconName(gender)));
    m.setProfileTitleImage(TQGenderLook::image(TQGenderLook::titleBackgroundName(gender)));
    if (property) m.setProfileTitleStr(property->getValidUserTitle());

    m.setProfileCardImage(ui::Image::named("card_" + std::to_string(u.cardNo())));
    std::optional<std::string> cardName = card ? card->cardName() : std::nullopt;
    std::optional<std::string> skillName = card ? card->cardSkillName() : std::nullopt;
    // The separator stays when the card is not found, so the title then reads " · ".
    m.setProfileCardTitle(cardName.value_or("") + " · " + skillName.value_or(""));
    if (card) m.setProfileCardDetail(card->cardSkillDetail());

    auto countdown = TQCardCountdown::forUser(u);
    m.setFreeCardNum(countdown.freeCardNum);
    m.setCardLimitTime(countdown.cardLimitTime);
    // Set even at zero, as "0", whereas freeCardNum is absent when no free draw is left.
    m.setGetCardNum(std::to_string(u.freeCardNum()));

    auto headwear = property ? property->getValidAvatarTag() : std::nullopt;
    if (headwear) m.setImageArr(TQShareFunction::avatarTagImageViewAnimationArray(headwear));

    bool voicePassed = clock->curDateStrMoreThanDateStr(
        property ? property->autoMessageEndDate() : std::nullopt);
    // 2 stands for no voice icon, the value TQUserInfoView tests for; otherwise the gender picks
    // the male (0) or female (1) icon.
    m.setVoiceIconGender(voicePassed ? 2 : gender);
    return m;
}
