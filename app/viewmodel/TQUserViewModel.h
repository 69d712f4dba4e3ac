#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/viewmodel/TQUserInfoViewModel.h"

// The user pill's values plus the card-draw countdown of the profile.
class TQUserViewModel : public TQUserInfoViewModel {
public:
    TQUserViewModel() = default;
    static TQUserViewModel initWithUser(const std::shared_ptr<backend::BackendUser>& user, bool special);

    TQ_VM_PROPERTY(std::optional<std::string>, freeCardNum, setFreeCardNum)
    TQ_VM_PROPERTY(double, cardLimitTime, setCardLimitTime)
};
