#pragma once

#include <memory>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/input/TextView.h"

// The user agreement (the same text as the entry flow's), from its first character.
class TQSettingUserAgreementViewController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TQSettingUserAgreementViewController";
    std::string className() const override { return kClassName; }
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<ui::TextView> agreementTextView() const { return agreementTextView_.lock(); }

private:
    std::weak_ptr<ui::TextView> agreementTextView_;
};
