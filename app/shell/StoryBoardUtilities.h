#pragma once

#include <memory>
#include <string>

#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/controller/ViewController.h"

// Controllers of a storyboard found by their class name, which is also their identifier.
class StoryBoardUtilities {
public:
    // Nothing when the storyboard or the scene does not exist.
    static std::shared_ptr<ui::ViewController> viewControllerForStoryboardName(const std::string& storyboard,
                                                                               const std::string& identifier);
    template <class T>
    static std::shared_ptr<T> viewControllerForStoryboardName(const std::string& storyboard) {
        return std::dynamic_pointer_cast<T>(viewControllerForStoryboardName(storyboard, T::kClassName));
    }
};
