#pragma once

#include <memory>
#include <string>

#include "platform/ui/controller/ViewController.h"

// A plain scene that shows its title in the middle.
class TitledScene : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TitledScene";
    std::string className() const override { return kClassName; }
    static std::shared_ptr<TitledScene> make(const std::string& title);
    void viewDidLoad() override;
};
