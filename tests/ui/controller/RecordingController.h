/*
 * Gives the controller tests a view controller that writes down its own callbacks. Instances built
 * with the same log interleave their entries in call order, so one list shows the sequence across
 * controllers. The log must not be null, since entries are written through it unchecked.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/ViewController.h"

namespace uitest {

// Appends "name:event" to a shared log for every life-cycle callback.
class RecordingController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "RecordingController";
    RecordingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    std::string className() const override { return kClassName; }
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    const std::string& name() const { return name_; }

private:
    // The name "root" with "load" gives "root:load".
    void note(const char* what) { log_->push_back(name_ + ":" + what); }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

}  // namespace uitest
