#include "app/entry/TQEntryStyle.h"

#include "platform/ui/alert/AlertView.h"
#include "platform/ui/image/Image.h"

namespace tq::entry {

ui::Color accentColor() { return ui::Color::rgb(35, 203, 54); }

ui::Color formBackgroundColor() { return ui::Color::rgb(240, 240, 242); }

std::shared_ptr<ui::Button> filledButton(ui::Rect frame, const std::string& title) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleFont(ui::Font::boldSystemFont(17));
    button->setTitleColor(ui::Color::whiteColor());
    button->setTitleColor(ui::Color::white(0.9), ui::ControlState::Disabled);
    button->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, accentColor()));
    button->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, ui::Color::rgb(190, 190, 194)), ui::ControlState::Disabled);
    button->layer().setCornerRadius(6);
    button->setClipsToBounds(true);
    return button;
}

std::shared_ptr<ui::Button> textButton(ui::Rect frame, const std::string& title) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleFont(ui::Font::systemFont(15));
    button->setTitleColor(accentColor());
    button->setTitleColor(ui::Color::gray(), ui::ControlState::Disabled);
    return button;
}

std::shared_ptr<TQTextField> formField(const std::shared_ptr<ui::View>& parent, ui::Rect frame,
                                       const std::string& placeholder) {
    auto row = std::make_shared<ui::View>(frame);
    row->setBackgroundColor(ui::Color::whiteColor());
    parent->addSubview(row);
    auto field = TQTextField::create(frame);
    field->setPlaceholder(placeholder);
    parent->addSubview(field);
    return field;
}

void showAlert(std::optional<std::string> title, const std::string& message) {
    auto alert = std::make_shared<ui::AlertView>(std::move(title), message, std::weak_ptr<ui::AlertViewDelegate>{},
                                                 std::string("确定"));
    alert->show();
}

std::shared_ptr<ui::Label> label(ui::Rect frame, const std::string& text, double size, ui::Color colour) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(ui::Font::systemFont(size));
    l->setTextColor(colour);
    return l;
}

}  // namespace tq::entry
