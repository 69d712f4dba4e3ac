#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/service/chat/CDUser.h"
#include "app/service/chat/CDUserDelegate.h"

class CDIM;

// The chat's user source: chat users built from user records, which CDCache keeps.
class CDIMService : public CDUserDelegate {
public:
    static std::shared_ptr<CDIMService> shareInstance();

    // The chat service singleton (looked up, not held: the service's configuration holds this
    // object, so holding the service here would keep both alive for ever).
    std::shared_ptr<CDIM> im() const;

    // Blocking: the cached record, else one query (network, else cache) with the skill
    // property included. Never nothing.
    std::shared_ptr<CDUserModel> getUserById(const std::string& userId) override;
    std::shared_ptr<CDUser> chatUserById(const std::string& userId);
    void cacheUserByIds(const std::set<std::string>& userIds, BoolBlock block) override;
};
