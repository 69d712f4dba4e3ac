#pragma once

#include "app/shell/TQBaseVC.h"
#include "platform/ui/control/Button.h"

// The entry screens until they exist: one button that signs this device up with a random
// nickname (the quick start's account) and opens the main screens.
class ProvisionalEntryViewController : public TQBaseVC {
public:
    static constexpr const char* kClassName = "ProvisionalEntryViewController";
    std::string className() const override { return kClassName; }
    static constexpr const char* kQuickStartTitle = "快速开始";

    void viewDidLoad() override;
    // The quick start: the device identifier as user name, a random password kept in the
    // keychain, a random nickname and card. Answers the error, if any.
    static fnd::MaybeError quickStart();

private:
    void quickStartTapped();
    std::shared_ptr<ui::Button> button_;
};
