/*
 * Implements the accessors that need more than a plain field read: the signed-in user, the avatar
 * file and the skill pointer. They keep the header's rule that without a record reads give nothing
 * and writes do nothing.
 */
#include "app/model/TQCustomUser.h"

#include "app/model/TQSkillProperty.h"

// A returned wrapper always holds a record, so callers need to test only the optional.
std::optional<TQCustomUser> TQCustomUser::current() {
    auto user = backend::BackendUser::currentUser();
    if (!user) return std::nullopt;
    return TQCustomUser(std::move(user));
}

std::shared_ptr<backend::BackendFile> TQCustomUser::avatar() const {
    return user_ ? tq::fields::file(*user_, "avatar") : nullptr;
}

void TQCustomUser::setAvatar(std::shared_ptr<backend::BackendFile> v) {
    if (user_) tq::fields::setFile(*user_, "avatar", std::move(v));
}

std::optional<std::string> TQCustomUser::avatarUrl() const {
    auto file = avatar();
    // No record, no file and a file with an empty URL all end as nullopt, so a returned URL is
    // never empty.
    if (!file || file->url().empty()) return std::nullopt;
    return file->url();
}

std::shared_ptr<TQSkillProperty> TQCustomUser::skillProperty() const {
    return user_ ? tq::fields::pointer<TQSkillProperty>(*user_, "skillProperty") : nullptr;
}

void TQCustomUser::setSkillProperty(std::shared_ptr<TQSkillProperty> v) {
    if (user_) tq::fields::setPointer<TQSkillProperty>(*user_, "skillProperty", std::move(v));
}
