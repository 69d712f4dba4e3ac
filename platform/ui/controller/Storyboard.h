#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/controller/Loaded.h"
#include "platform/ui/controller/StoryboardSegue.h"

namespace ui {

class ViewController;

// A storyboard is a set of scene factories registered in code under a name. A scene's
// identifier is the class name of its controller; segues belong to their source scene.
//
//   auto board = ui::Storyboard::define("Main");
//   board->addScene("MainTabBarController", [] { return std::make_shared<MainTabBarController>(); });
//   board->setInitialScene("MainTabBarController");
//   board->addSegue("FeedController", "showChat", "ChatNavigation", ui::StoryboardSegue::Kind::Modal);
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using SceneFactory = std::function<std::shared_ptr<ViewController>()>;

    struct SegueDefinition {
        std::string destination;  // scene identifier; for an unwind segue the action name
        StoryboardSegue::Kind kind = StoryboardSegue::Kind::Push;
    };

    explicit Storyboard(std::string name) : name_(std::move(name)) {}

    // The storyboard registered under `name` (made empty when new) for the app to fill.
    static std::shared_ptr<Storyboard> define(const std::string& name);
    // The storyboard registered under `name`, or an error when there is none.
    static Loaded<Storyboard> named(const std::string& name);

    const std::string& name() const { return name_; }

    void addScene(const std::string& identifier, SceneFactory factory);
    void setInitialScene(const std::string& identifier) { initial_ = identifier; }
    bool hasInitialScene() const { return !initial_.empty(); }
    // A segue leaving `sourceScene`; for Kind::Unwind `destination` is the unwind action name.
    void addSegue(const std::string& sourceScene, const std::string& identifier, const std::string& destination,
                  StoryboardSegue::Kind kind);

    Loaded<ViewController> instantiateInitialViewController();
    Loaded<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);
    // With a class: the identifier is its class name (T::kClassName).
    template <class T>
    std::shared_ptr<T> instantiate() {
        return std::dynamic_pointer_cast<T>(instantiateViewControllerWithIdentifier(T::kClassName).value);
    }

    const SegueDefinition* segue(const std::string& sourceScene, const std::string& identifier) const;
    bool hasScene(const std::string& identifier) const { return scenes_.count(identifier) != 0; }

private:
    std::string name_;
    std::string initial_;
    std::map<std::string, SceneFactory> scenes_;
    std::map<std::string, std::map<std::string, SegueDefinition>> segues_;
};

}  // namespace ui
