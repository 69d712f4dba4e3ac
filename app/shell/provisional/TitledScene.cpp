/*
 * Gives a screen with no content of its own a visible name. make() sets the title that
 * viewDidLoad() later copies into the label, so a title changed after loading doesn't reach the
 * label.
 */
#include "app/shell/provisional/TitledScene.h"

#include "platform/ui/view/View.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<TitledScene> TitledScene::make(const std::string& title) {
    auto scene = std::make_shared<TitledScene>();
    scene->setTitle(title);
    scene->tabBarItem()->setTitle(title);
    return scene;
}

void TitledScene::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    // A strip 40 high around the middle: in a root 800 high it runs from 380 to 420.
    auto label = std::make_shared<ui::Label>(ui::Rect(0, root->bounds().height() / 2 - 20, root->bounds().width(), 40));
    label->setText(title());
    label->setFont(ui::Font::boldSystemFont(20));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::gray());
    // The height stays fixed while both vertical margins flex, which keeps the label centred on
    // resize.
    label->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                               ui::AutoresizingFlexibleBottomMargin);
    root->addSubview(label);
}
