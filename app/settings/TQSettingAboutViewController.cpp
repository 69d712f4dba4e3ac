/*
 * Builds the about screen in code: a logo, the app's name and a one-sentence description stacked
 * on a white background. Frames are worked out once from the root view's width at load time.
 */
#include "app/settings/TQSettingAboutViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/widgets/ImageView.h"

void TQSettingAboutViewController::loadView() {
    // Runs first because the lines below already use the root view.
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    setTitle("关于");
    const double w = root->bounds().width();
    // Half the logo's width of 90 is taken off the middle: a width of 320 gives x = 115.
    auto logo = std::make_shared<ui::ImageView>(ui::Rect(w / 2 - 45, 110, 90, 99));
    logo->setImage(ui::Image::named("card_back"));
    logo->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(logo);
    auto name = tq::entry::label(ui::Rect(0, 220, w, 30), "匿名卡片", 20, ui::Color::black());
    name->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(name);
    auto line = tq::entry::label(ui::Rect(20, 256, w - 40, 44), "每个人都有一张卡，每张卡都有一个技能。", 14,
                                 ui::Color::gray());
    line->setTextAlignment(ui::TextAlignment::Center);
    line->setNumberOfLines(2);
    root->addSubview(line);
}

void TQSettingAboutViewController::viewDidLoad() { addUnwindAction("unwindToSettingAboutView:"); }
