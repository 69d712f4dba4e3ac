#pragma once

#include "app/entry/TQEntryUserAgreementViewController.h"

// The user agreement as the settings show it: the entry flow's screen under its own scene name.
class TQSettingUserAgreementViewController : public TQEntryUserAgreementViewController {
public:
    static constexpr const char* kClassName = "TQSettingUserAgreementViewController";
    std::string className() const override { return kClassName; }
};
