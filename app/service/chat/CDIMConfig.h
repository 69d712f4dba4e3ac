#pragma once

#include <memory>

#include "app/service/chat/CDUserDelegate.h"

// The chat configuration: the source every user lookup of the chat goes through.
class CDIMConfig {
public:
    static std::shared_ptr<CDIMConfig> config();

    std::shared_ptr<CDUserDelegate> userDelegate() const { return userDelegate_; }
    void setUserDelegate(std::shared_ptr<CDUserDelegate> delegate) { userDelegate_ = std::move(delegate); }

private:
    std::shared_ptr<CDUserDelegate> userDelegate_;
};
