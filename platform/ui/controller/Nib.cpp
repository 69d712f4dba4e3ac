/*
 * Maps names to view factories in a shared registry and builds a fresh set of views on each load.
 * A name must be registered before it is looked up; failures come back as errors in the result.
 */
#include "platform/ui/controller/Nib.h"

#include <map>

#include "platform/foundation/Singletons.h"
#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/view/View.h"

namespace ui {

namespace {
struct NibRegistry {
    std::map<std::string, std::shared_ptr<Nib>> nibs;
};
}  // namespace

void Nib::registerNib(const std::string& name, Factory factory) {
    // Registering a name again replaces its entry, while a Nib already handed out stays usable
    // through its shared_ptr.
    fnd::Singletons::shared<NibRegistry>()->nibs[name] = std::make_shared<Nib>(name, std::move(factory));
}

Loaded<Nib> Nib::nibWithName(const std::string& name) {
    auto registry = fnd::Singletons::shared<NibRegistry>();
    auto it = registry->nibs.find(name);
    if (it == registry->nibs.end())
        return {nullptr, fnd::Error(kStoryboardErrorMissing, kStoryboardErrorDomain, "Could not load NIB named '" + name + "'")};
    return {it->second, std::nullopt};
}

// The factory builds and wakes all its views, but only the first is returned. No views, or a null
// first one, counts as an empty nib.
Loaded<View> Nib::loadFirstView(const std::string& name, const std::shared_ptr<void>& owner) {
    auto nib = nibWithName(name);
    if (!nib) return {nullptr, nib.error};
    auto views = nib->instantiateWithOwner(owner);
    if (views.empty() || !views.front())
        return {nullptr, fnd::Error(kStoryboardErrorMissing, kStoryboardErrorDomain, "NIB '" + name + "' is empty")};
    return {views.front(), std::nullopt};
}

std::vector<std::shared_ptr<View>> Nib::instantiateWithOwner(const std::shared_ptr<void>& owner) const {
    auto views = factory_ ? factory_(owner) : std::vector<std::shared_ptr<View>>{};
    // Waking starts after the factory has returned, so views and outlets it connected are in
    // place. Null entries and views that are not NibAwakable fail the cast and are skipped.
    for (auto& v : views)
        if (auto a = std::dynamic_pointer_cast<NibAwakable>(v)) a->awakeFromNib();
    return views;
}

}  // namespace ui
