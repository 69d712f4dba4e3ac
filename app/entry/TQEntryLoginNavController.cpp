/*
 * Gives the screen about to be covered its back item before the push, because the back button
 * shown comes from the screen below.
 */
#include "app/entry/TQEntryLoginNavController.h"

#include "app/entry/TQEntryStyle.h"

void TQEntryLoginNavController::pushViewController(const std::shared_ptr<ui::ViewController>& controller,
                                                   bool animated) {
    // The first push finds nothing below and skips this.
    if (auto below = topViewController()) {
        auto item = below->navigationItem();
        if (!item->backBarButtonItem()) item->setBackBarButtonItem(tq::entry::backBarButtonItem());
    }
    ui::NavigationController::pushViewController(controller, animated);
}
