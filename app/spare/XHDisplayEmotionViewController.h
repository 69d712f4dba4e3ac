#pragma once

#include "app/chatkit/XHBaseViewController.h"

// The detail screen of an emotion; it shows only its title.
class XHDisplayEmotionViewController : public XHBaseViewController {
public:
    static constexpr const char* kClassName = "XHDisplayEmotionViewController";
    std::string className() const override { return kClassName; }
    void viewDidLoad() override;
};
