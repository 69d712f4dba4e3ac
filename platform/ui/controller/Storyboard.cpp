/*
 * Holds storyboards by name in a shared registry and makes view controllers from their scene
 * factories. The app defines a board and adds scenes and segues to it; later lookups find it by
 * name, and each instantiation runs the factory again and tells the new controller which board and
 * scene it came from. Missing names come back as errors, not exceptions.
 */
#include "platform/ui/controller/Storyboard.h"

#include "platform/foundation/Singletons.h"
#include "platform/ui/controller/ViewController.h"

namespace ui {

namespace {

struct StoryboardRegistry {
    std::map<std::string, std::shared_ptr<Storyboard>> boards;
};

fnd::Error missing(const std::string& what) { return fnd::Error(kStoryboardErrorMissing, kStoryboardErrorDomain, what); }

}  // namespace

// Calling this twice with one name gives the same board, so scenes can be added from several
// places.
std::shared_ptr<Storyboard> Storyboard::define(const std::string& name) {
    auto registry = fnd::Singletons::shared<StoryboardRegistry>();
    auto& slot = registry->boards[name];
    if (!slot) slot = std::make_shared<Storyboard>(name);
    return slot;
}

Loaded<Storyboard> Storyboard::named(const std::string& name) {
    auto registry = fnd::Singletons::shared<StoryboardRegistry>();
    // Uses find rather than [], which would leave an empty slot behind for an unknown name.
    auto it = registry->boards.find(name);
    if (it == registry->boards.end()) return {nullptr, missing("Could not find a storyboard named '" + name + "'")};
    return {it->second, std::nullopt};
}

void Storyboard::addScene(const std::string& identifier, SceneFactory factory) {
    scenes_[identifier] = std::move(factory);
}

void Storyboard::addSegue(const std::string& sourceScene, const std::string& identifier,
                          const std::string& destination, StoryboardSegue::Kind kind) {
    segues_[sourceScene][identifier] = SegueDefinition{destination, kind};
}

Loaded<ViewController> Storyboard::instantiateInitialViewController() {
    if (initial_.empty()) return {nullptr, missing("Storyboard '" + name_ + "' has no initial view controller")};
    return instantiateViewControllerWithIdentifier(initial_);
}

Loaded<ViewController> Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
    auto it = scenes_.find(identifier);
    // An identifier registered with an empty factory is treated as missing, since calling an empty
    // std::function throws.
    if (it == scenes_.end() || !it->second)
        return {nullptr, missing("Storyboard '" + name_ + "' doesn't contain a view controller with identifier '" +
                                 identifier + "'")};
    auto controller = it->second();
    if (!controller) return {nullptr, missing("Scene '" + identifier + "' made no view controller")};
    // Set only after construction, so the controller's constructor cannot rely on its storyboard.
    // shared_from_this needs a board owned by a shared_ptr, as define() makes it.
    controller->setStoryboard(shared_from_this(), identifier);
    return {controller, std::nullopt};
}

// Null means the scene has no segue of that name. The pointer aims into the map and lasts as long
// as the board; adding the same segue again overwrites what it points to.
const Storyboard::SegueDefinition* Storyboard::segue(const std::string& sourceScene,
                                                     const std::string& identifier) const {
    auto s = segues_.find(sourceScene);
    if (s == segues_.end()) return nullptr;
    auto it = s->second.find(identifier);
    return it == s->second.end() ? nullptr : &it->second;
}

}  // namespace ui
