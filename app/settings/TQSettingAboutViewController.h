/*
 * Declares the about screen, whose kClassName is also the scene name the settings storyboard
 * registers and pushes it under.
 */
#pragma once

#include "platform/ui/controller/ViewController.h"

// About the application.
class TQSettingAboutViewController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TQSettingAboutViewController";
    std::string className() const override { return kClassName; }
    void loadView() override;
    void viewDidLoad() override;
};
