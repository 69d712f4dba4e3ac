/*
 * Builds a channel page from its storyboard and answers it only when it is a
 * TQChannelDetailsScreen; one null answer covers each way this can fail.
 */
#include "app/activity/TQChannelDetailsScreen.h"

#include "platform/ui/controller/Storyboard.h"

std::shared_ptr<ui::ViewController> TQChannelDetailsScreen::make(const std::shared_ptr<TQChannel>& channel) {
    if (!channel) return nullptr;
    auto board = ui::Storyboard::named(kClassName).value;
    if (!board) return nullptr;
    auto page = board->instantiateInitialViewController().value;
    auto screen = std::dynamic_pointer_cast<TQChannelDetailsScreen>(page);
    if (!screen) return nullptr;
    screen->setChannel(channel);
    return page;
}
