/*
 * Builds in code the hint row for a user who follows no channel, using a factory stored under the
 * class name. The row is plain text with no action, so no pointer to its label is kept.
 */
#include "app/channel/cells/TQChannelFollowTableViewCell.h"

#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"
#include "platform/ui/widgets/Label.h"

void TQChannelFollowTableViewCell::registerNib() {
    ui::Nib::registerNib(kClassName, [](const std::shared_ptr<void>&) {
        const double w = ui::Screen::mainScreen()->bounds().width();
        auto cell = std::make_shared<TQChannelFollowTableViewCell>();
        cell->setFrame(ui::Rect(0, 0, w, kRowHeight));
        cell->setBackgroundColor(ui::Color::whiteColor());
        auto hint = std::make_shared<ui::Label>(ui::Rect(10, 12, w - 20, 20));
        hint->setText("你还没有关注频道");
        hint->setFont(ui::Font::systemFont(13));
        hint->setTextColor(ui::Color::rgb(153, 153, 153));
        hint->setTextAlignment(ui::TextAlignment::Center);
        cell->contentView()->addSubview(hint);
        return std::vector<std::shared_ptr<ui::View>>{cell};
    });
}

std::shared_ptr<TQChannelFollowTableViewCell> TQChannelFollowTableViewCell::cellInit() {
    // Registration happens on first use, so callers need not call registerNib beforehand.
    if (!ui::Nib::nibWithName(kClassName)) registerNib();
    // The result is null if loading fails or yields another type, so callers must check it.
    auto cell = std::dynamic_pointer_cast<TQChannelFollowTableViewCell>(ui::Nib::loadFirstView(kClassName).value);
    if (cell) cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}
