/*
 * Builds in code the row that invites the user to create a channel. registerNib stores a factory
 * under the class name; cellInit registers it when needed, loads a cell through it and switches
 * off the selection style.
 */
#include "app/channel/cells/TQChannelCreateTableViewCell.h"

#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"
#include "platform/ui/widgets/Label.h"

void TQChannelCreateTableViewCell::registerNib() {
    ui::Nib::registerNib(kClassName, [](const std::shared_ptr<void>&) {
        // Read inside the factory, so the width is the screen's at load time, not at registration.
        const double w = ui::Screen::mainScreen()->bounds().width();
        auto cell = std::make_shared<TQChannelCreateTableViewCell>();
        cell->setFrame(ui::Rect(0, 0, w, kRowHeight));
        cell->setBackgroundColor(ui::Color::whiteColor());
        auto hint = std::make_shared<ui::Label>(ui::Rect(10, 14, w - 20, 20));
        hint->setText("你还没有创建频道");
        hint->setFont(ui::Font::systemFont(13));
        hint->setTextColor(ui::Color::rgb(153, 153, 153));
        hint->setTextAlignment(ui::TextAlignment::Center);
        auto button = std::make_shared<ui::Button>(ui::Rect((w - 160) / 2, 44, 160, 40));
        button->setTitle("创建频道");
        button->setTitleColor(ui::Color::whiteColor());
        button->setBackgroundColor(ui::Color::rgb(35, 203, 54));
        button->layer().setCornerRadius(20);
        cell->contentView()->addSubview(hint);
        cell->contentView()->addSubview(button);
        // The cell's pointer is weak; being a subview is what keeps the button alive after the
        // factory returns.
        cell->createChannelButton_ = button;
        return std::vector<std::shared_ptr<ui::View>>{cell};
    });
}

std::shared_ptr<TQChannelCreateTableViewCell> TQChannelCreateTableViewCell::cellInit() {
    if (!ui::Nib::nibWithName(kClassName)) registerNib();
    // A failed load or a view of another class makes the cast null, and the caller receives that
    // null.
    auto cell = std::dynamic_pointer_cast<TQChannelCreateTableViewCell>(ui::Nib::loadFirstView(kClassName).value);
    if (cell) cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}
