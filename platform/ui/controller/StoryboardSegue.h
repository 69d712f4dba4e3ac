/*
 * Carries the identifier, kind and two end controllers of a single segue run, all fixed at
 * construction.
 */
#pragma once

#include <memory>
#include <string>

namespace ui {

class ViewController;

// One run of a segue: what prepareForSegue sees.
class StoryboardSegue {
public:
    // For Unwind, the storyboard's definition names an action as the destination instead of a
    // scene.
    enum class Kind { Push, Modal, Unwind };

    StoryboardSegue(std::string identifier, Kind kind, std::shared_ptr<ViewController> source,
                    std::shared_ptr<ViewController> destination)
        : identifier_(std::move(identifier)), kind_(kind), source_(std::move(source)),
          destination_(std::move(destination)) {}

    const std::string& identifier() const { return identifier_; }
    Kind kind() const { return kind_; }
    const std::shared_ptr<ViewController>& sourceViewController() const { return source_; }
    const std::shared_ptr<ViewController>& destinationViewController() const { return destination_; }

private:
    std::string identifier_;
    Kind kind_;
    // Both ends are held strongly, so they live at least as long as the segue object.
    std::shared_ptr<ViewController> source_;
    std::shared_ptr<ViewController> destination_;
};

}  // namespace ui
