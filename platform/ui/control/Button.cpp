/*
 * Lays out and draws a button from the title, colour and images that apply to its current control
 * state. Setters store a value per state and ask for a redraw; sizes, rectangles and drawing then
 * look the values up afresh, so a change of state needs no copying. Image and title sit side by
 * side as one centred group, and imageRect and titleRect must work out that group in the same way
 * or the two would overlap or drift apart.
 */
#include "platform/ui/control/Button.h"

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/TextLayout.h"

namespace ui {

Button::Button(Rect frame, Type type) : Control(frame), type_(type) {
    titleColors_[ControlState::Normal] = type == Type::System ? Color::rgb(0, 122, 255) : Color::whiteColor();
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    // An empty optional is stored as an entry too, so setting it for Highlighted shows no title
    // while highlighted instead of falling back to the normal one.
    titles_[state] = std::move(title);
    setNeedsDisplay();
}
std::optional<std::string> Button::titleForState(ControlState state) const {
    return lookup<std::optional<std::string>>(titles_, state, std::nullopt);
}
void Button::setTitleColor(Color color, ControlState state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}
Color Button::titleColorForState(ControlState state) const { return lookup<Color>(titleColors_, state, Color::whiteColor()); }
void Button::setImage(std::shared_ptr<const Image> image, ControlState state) {
    images_[state] = std::move(image);
    setNeedsDisplay();
}
std::shared_ptr<const Image> Button::imageForState(ControlState state) const {
    return lookup<std::shared_ptr<const Image>>(images_, state, nullptr);
}
void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState state) {
    backgrounds_[state] = std::move(image);
    setNeedsDisplay();
}
std::shared_ptr<const Image> Button::backgroundImageForState(ControlState state) const {
    return lookup<std::shared_ptr<const Image>>(backgrounds_, state, nullptr);
}

Size Button::imageSize() const {
    auto img = currentImage();
    return img ? img->size() : Size{};
}

Size Button::titleSize() const {
    auto t = currentTitle();
    return t.empty() ? Size{} : textSize(t, font_);
}

// Image then title, centred as a group inside the content insets.
namespace {
// Edge insets move the box an image or title is centred in; the content keeps its size.
Rect centredIn(Rect box, Size size) {
    // A box smaller than the content gives a negative offset, so the content spills over evenly on
    // both sides.
    return Rect(box.x() + (box.width() - size.width) / 2, box.y() + (box.height() - size.height) / 2, size.width,
                size.height);
}
}  // namespace

Rect Button::imageRect() const {
    Rect content = bounds().inset(contentInsets_);
    Size is = imageSize(), ts = titleSize();
    double total = is.width + ts.width;
    // For content 100 wide from 0, an image of 20 and a title of 40, the group is 60 wide: the
    // image starts at 20 and the title at 40.
    double x = content.x() + (content.width() - total) / 2;
    Rect r(x, content.y() + (content.height() - is.height) / 2, is.width, is.height);
    // Since the image is centred again in the inset box, a left inset of 10 alone moves it by 5.
    return centredIn(r.inset(imageInsets_), is);
}

Rect Button::titleRect() const {
    Rect content = bounds().inset(contentInsets_);
    Size is = imageSize(), ts = titleSize();
    double total = is.width + ts.width;
    double x = content.x() + (content.width() - total) / 2 + is.width;
    // The title gets at most the room up to the right edge, and never a negative width. For
    // content 100 wide from 0, an image of 20 and a title of 120, x is 0 and the width is cut to
    // 100.
    double w = std::min(ts.width, std::max(0.0, content.maxX() - x));
    Rect r(x, content.y() + (content.height() - ts.height) / 2, w, ts.height);
    return centredIn(r.inset(titleInsets_), r.size);
}

Size Button::sizeThatFits(Size) const {
    Size is = imageSize(), ts = titleSize();
    auto bg = currentBackgroundImage();
    Size s{is.width + ts.width + contentInsets_.left + contentInsets_.right,
           std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
    // The background image sets a minimum size; larger content still wins.
    if (bg) s = {std::max(s.width, bg->size().width), std::max(s.height, bg->size().height)};
    return s;
}

void Button::drawRect(GraphicsContext& context, Rect) {
    // Only a System button fades its background and title while highlighted; the image is dimmed
    // separately below, for either type.
    double alpha = isHighlighted() && adjustsWhenHighlighted_ && type_ == Type::System ? 0.3 : 1;
    if (auto bg = currentBackgroundImage()) context.drawImage(*bg, bounds(), BlendMode::Normal, alpha);
    if (auto img = currentImage()) {
        bool dim = isHighlighted() && adjustsWhenHighlighted_;
        context.drawImage(*img, imageRect(), BlendMode::Normal, dim ? 0.7 : 1);
    }
    auto title = currentTitle();
    if (!title.empty()) {
        Color c = currentTitleColor();
        // The automatic half fade applies only when neither a title nor a colour was set for
        // Disabled, so a look chosen for that state is drawn as given.
        if (!isEnabled() && titles_.count(ControlState::Disabled) == 0 && titleColors_.count(ControlState::Disabled) == 0)
            c = c.withAlpha(c.a * 0.5);
        Rect tr = titleRect();
        // The box is one point wider on each side than titleRect, which leaves some slack before
        // the text is truncated.
        context.drawText(title, tr.insetBy(-1, 0), font_, c.withAlpha(c.a * alpha), TextAlignment::Center,
                         LineBreakMode::TruncateMiddle, 1);
    }
    // Drawn last, so the translucent 40-point disc lies over the image and title.
    if (showsTouch_ && isHighlighted()) {
        context.setFillColor(Color::white(1, 0.4));
        Rect b = bounds();
        context.fillEllipse(Rect(b.midX() - 20, b.midY() - 20, 40, 40));
    }
}

}  // namespace ui
