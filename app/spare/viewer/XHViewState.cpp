/*
 * Keeps one record per view of where it stood, in a process-wide table keyed by the view's
 * address. Every lookup compares the stored weak link with the view asked for, so a record left by
 * a destroyed view is not handed to a new one. A record starts with default values and means
 * something only after setStateWithView has filled it.
 */
#include "app/spare/viewer/XHViewState.h"

#include <vector>

#include "platform/foundation/Singletons.h"

namespace {

// The process's states, by the view's identity; the weak link tells a view that is gone from
// a new one at the same address.
struct XHViewStateTable {
    struct Entry {
        std::weak_ptr<ui::View> view;
        std::shared_ptr<XHViewState> state;
    };
    std::map<const ui::View*, Entry> entries;

    void sweep() {
        std::erase_if(entries, [](const auto& item) { return item.second.view.expired(); });
    }
};

std::shared_ptr<XHViewStateTable> table() { return fnd::Singletons::shared<XHViewStateTable>(); }

}  // namespace

std::shared_ptr<XHViewState> XHViewState::viewStateForView(const std::shared_ptr<ui::View>& view) {
    if (!view) return nullptr;
    auto t = table();
    // Sweeping on each request keeps records of destroyed views from piling up when nobody removed
    // them.
    t->sweep();
    auto& entry = t->entries[view.get()];
    if (!entry.state || entry.view.lock() != view) entry = {view, std::make_shared<XHViewState>()};
    return entry.state;
}

std::shared_ptr<XHViewState> XHViewState::existingStateForView(const std::shared_ptr<ui::View>& view) {
    if (!view) return nullptr;
    auto t = table();
    auto it = t->entries.find(view.get());
    if (it == t->entries.end() || it->second.view.lock() != view) return nullptr;
    return it->second.state;
}

void XHViewState::removeViewStateForView(const ui::View* view) { table()->entries.erase(view); }

size_t XHViewState::count() {
    auto t = table();
    t->sweep();
    return t->entries.size();
}

void XHViewState::setStateWithView(ui::View& view) {
    ui::AffineTransform current = view.transform();
    // A frame read under a transform would be the transformed box, so the transform is lifted
    // while reading and put back at the end.
    view.setTransform(ui::AffineTransform());
    superview = view.superview();
    frame = view.frame();
    transform = current;
    userInteratctionEnabled = view.isUserInteractionEnabled();
    view.setTransform(current);
}
