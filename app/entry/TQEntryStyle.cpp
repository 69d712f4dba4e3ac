/*
 * Supplies the parts of the entry forms and assembles them into the SMS-code form. The button and
 * label builders return a view that the caller still has to add to a parent, whereas formField
 * adds its views itself. smsCodeForm computes its frames once from the root's current width, so
 * the root needs its proper bounds before the call.
 */
#include "app/entry/TQEntryStyle.h"

#include "app/service/TQShareFunction.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/image/Image.h"

namespace tq::entry {

ui::Color accentColor() { return ui::Color::rgb(35, 203, 54); }

ui::BarButtonItemPtr backBarButtonItem() {
    auto back = ui::BarButtonItem::withImage(ui::Image::named(kBackImage));
    back->setTitle("返回");
    back->setTintColor(accentColor());
    return back;
}

ui::Color formBackgroundColor() { return ui::Color::rgb(240, 240, 242); }

std::shared_ptr<ui::Button> filledButton(ui::Rect frame, const std::string& title) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleFont(ui::Font::boldSystemFont(17));
    button->setTitleColor(ui::Color::whiteColor());
    button->setTitleColor(ui::Color::white(0.9), ui::ControlState::Disabled);
    // One background image per state lets setEnabled alone switch the button between the accent
    // colour and grey.
    button->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, accentColor()));
    button->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, ui::Color::rgb(190, 190, 194)), ui::ControlState::Disabled);
    button->layer().setCornerRadius(6);
    // Without clipping, the background images would be drawn over the rounded corners.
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
    // The white row is added first so that it lies behind the field. Only the field is returned,
    // so a caller that narrows it leaves the row at its full width.
    auto row = std::make_shared<ui::View>(frame);
    row->setBackgroundColor(ui::Color::whiteColor());
    parent->addSubview(row);
    auto field = TQTextField::create(frame);
    field->setPlaceholder(placeholder);
    parent->addSubview(field);
    return field;
}

void showToastBelow(const std::string& text, const std::shared_ptr<ui::View>& root,
                    const std::shared_ptr<ui::View>& control) {
    constexpr double kGap = 12;
    if (root) root->endEditing(true);
    auto toast = TQShareFunction::showHUDText(text, root);
    // Without a control to measure from, the toast stays where showHUDText placed it.
    if (!toast || !control) return;
    // The control's bottom edge is converted to the toast's coordinates, and the offset is the
    // distance from the bezel's present top to the wanted one. With a bottom edge at 286 and a
    // bezel at 250, top is 298 and the offset 48.
    const double top = control->convertRectToView(control->bounds(), toast).maxY() + kGap;
    toast->setYOffset(top - toast->bezelRect().y());
}

void showAlert(std::optional<std::string> title, const std::string& message) {
    // The empty delegate means that nobody is told when the alert is dismissed, so it suits
    // messages that need no answer.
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

SmsCodeForm smsCodeForm(const std::shared_ptr<ui::View>& root, const std::string& passwordPlaceholder,
                        const std::string& submitTitle) {
    // The three rows are 44 high and start at 84, 129 and 174, so the first ends at 128 and one
    // unit of the root's background shows as a line before the next.
    const double w = root->bounds().width();
    SmsCodeForm form;
    form.phone = formField(root, ui::Rect(0, 84, w, 44), "手机号");
    form.phone->setKeyboardType(ui::KeyboardType::NumberPad);
    form.code = formField(root, ui::Rect(0, 129, w, 44), "验证码");
    // Narrows the field but not its white row, which goes on behind the fetch button. With w = 320
    // the field is 210 wide and the button takes the remaining 110.
    form.code->setFrame(ui::Rect(0, 129, w - 110, 44));
    form.code->setKeyboardType(ui::KeyboardType::NumberPad);
    form.fetch = textButton(ui::Rect(w - 110, 129, 110, 44), "获取验证码");
    root->addSubview(form.fetch);
    // Has the button's frame, a white background and a later place in the view order, so it covers
    // the button once it is unhidden.
    form.coolDown = label(ui::Rect(w - 110, 129, 110, 44), "", 15, ui::Color::gray());
    form.coolDown->setTextAlignment(ui::TextAlignment::Center);
    form.coolDown->setBackgroundColor(ui::Color::whiteColor());
    form.coolDown->setHidden(true);
    root->addSubview(form.coolDown);
    form.password = formField(root, ui::Rect(0, 174, w, 44), passwordPlaceholder);
    form.password->setSecureTextEntry(true);
    form.submit = filledButton(ui::Rect(20, 240, w - 40, 46), submitTitle);
    // Whoever owns the form has to enable the button, as the reset screen does when its fields
    // become valid.
    form.submit->setEnabled(false);
    root->addSubview(form.submit);
    return form;
}

}  // namespace tq::entry
