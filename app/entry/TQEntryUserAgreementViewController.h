#pragma once

#include <memory>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/input/TextView.h"

// The user agreement of the entry flow: the bundle's text, read only, from the top.
class TQEntryUserAgreementViewController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TQEntryUserAgreementViewController";
    std::string className() const override { return kClassName; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<ui::TextView> userAgreementTextView() const { return userAgreementTextView_.lock(); }

private:
    std::weak_ptr<ui::TextView> userAgreementTextView_;
};
