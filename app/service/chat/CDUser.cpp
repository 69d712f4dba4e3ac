/*
 * Builds the chat's flat user record from a backend user, its custom fields and its skill-property
 * record. Absent optional text becomes an empty string, so readers of those fields need no null
 * check.
 */
#include "app/service/chat/CDUser.h"

#include "app/model/TQCustomUser.h"
#include "platform/backend/sdk/BackendFile.h"

namespace {

const char* const kCardFigurePrefix = "card_figure_";

}  // namespace

// A null user still yields a record, holding the id, card number 0 and the matching figure name.
std::shared_ptr<CDUser> CDUser::fromUser(const std::string& userId, const std::shared_ptr<backend::BackendUser>& user) {
    auto out = std::make_shared<CDUser>();
    out->setUserId(userId);
    int64_t cardNo = 0;
    if (user) {
        TQCustomUser fields(user);
        out->setUsername(user->username());
        out->setAvatarUrl(fields.avatarUrl().value_or(""));
        out->setNickname(fields.nickname().value_or(""));
        out->setGender(fields.gender());
        out->setLocationStr(fields.locationStr().value_or(""));
        cardNo = fields.cardNo();
        out->setCardNumber(fields.cardNumber().value_or(""));
        // The effects live on the skill-property record; read it by field so that a pointer
        // of any record class does.
        if (auto skill = user->getPointer("skillProperty"); skill && skill->isDataAvailable()) {
            // Reached when the pointed-to record's data is loaded; otherwise these five fields
            // keep the defaults of CDUser.
            out->setUserTitle(skill->getString("userTitle"));
            out->setAvatarTag(skill->getString("avatarTag"));
            out->setUserTitleEndDate(skill->getString("userTitleEndDate"));
            out->setAvatarTagEndDate(skill->getString("avatarTagEndDate"));
            out->setAutoMessageEndDate(skill->getString("autoMessageEndDate"));
        }
    }
    out->setCardNo(cardNo);
    // Card number 7 gives "card_figure_7".
    out->setCardAvatarStr(kCardFigurePrefix + std::to_string(cardNo));
    return out;
}
