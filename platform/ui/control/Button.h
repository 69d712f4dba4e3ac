/*
 * Declares a control whose title, title colour, image and background are kept in one map per
 * property, keyed by control state. The current... accessors pass state() to the ForState lookups,
 * which share one fallback rule in lookup. Drawing and measuring go through these accessors, so a
 * new per-state property should follow the same path to behave alike.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control/Control.h"
#include "platform/ui/text/Font.h"

namespace ui {

class Image;

// A control with a title, an image and a background image per state.
class Button : public Control {
public:
    // System gives a blue normal title and fades title and background while highlighted; Custom
    // starts with a white title and leaves both at full strength.
    enum class Type { Custom, System };

    explicit Button(Rect frame = {}, Type type = Type::Custom);
    // Starts with an empty frame, so the caller has to size the button before it can show.
    static std::shared_ptr<Button> withType(Type type) { return std::make_shared<Button>(Rect{}, type); }
    Type buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::optional<std::string> titleForState(ControlState state) const;
    void setTitleColor(Color color, ControlState state = ControlState::Normal);
    Color titleColorForState(ControlState state) const;
    void setImage(std::shared_ptr<const Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<const Image> imageForState(ControlState state) const;
    // The background is drawn into the full bounds, beneath the image and title, and content
    // insets do not affect it.
    void setBackgroundImage(std::shared_ptr<const Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<const Image> backgroundImageForState(ControlState state) const;

    // What the current state shows (falling back to the normal state).
    std::string currentTitle() const { return titleForState(state()).value_or(""); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<const Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<const Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    Font titleFont() const { return font_; }
    void setTitleFont(Font f) { font_ = f; setNeedsDisplay(); }
    // Content insets shrink the area in which image and title are centred, and they add to the
    // size that sizeThatFits returns.
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets e) { contentInsets_ = e; setNeedsDisplay(); }
    // Title and image insets only shift their own part when drawn; sizeThatFits ignores them.
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets e) { titleInsets_ = e; setNeedsDisplay(); }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets e) { imageInsets_ = e; setNeedsDisplay(); }
    // Despite the name, this flag also controls the highlight fade of a System button's title and
    // background.
    bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool a) { adjustsWhenHighlighted_ = a; }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool s) { showsTouch_ = s; }

    // Where the image and the title are drawn, in bounds coordinates.
    Rect imageRect() const;
    // The width can be less than the measured title, down to zero, when the content area is too
    // narrow.
    Rect titleRect() const;

    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    template <class V>
    static V lookup(const std::map<ControlState, V>& m, ControlState s, V fallback) {
        // An entry for the exact combination wins over its single parts, and it counts even when
        // its value is empty or null.
        auto it = m.find(s);
        if (it != m.end()) return it->second;
        // Highlighted+selected falls back to highlighted, then selected, then normal.
        auto bits = static_cast<uint32_t>(s);
        // The order decides which part wins. With entries for Selected and Normal only, a disabled
        // and selected button finds nothing for Disabled and then takes the Selected value.
        for (auto b : {ControlState::Disabled, ControlState::Highlighted, ControlState::Selected})
            if (bits & static_cast<uint32_t>(b)) {
                auto one = m.find(b);
                if (one != m.end()) return one->second;
            }
        auto n = m.find(ControlState::Normal);
        // The caller's fallback is reached only when not even Normal has an entry.
        return n != m.end() ? n->second : fallback;
    }
    Size imageSize() const;
    Size titleSize() const;

    Type type_;
    std::map<ControlState, std::optional<std::string>> titles_;
    // The constructor fills in Normal, so a colour lookup finds an entry even if no colour was
    // ever set.
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, std::shared_ptr<const Image>> images_;
    std::map<ControlState, std::shared_ptr<const Image>> backgrounds_;
    Font font_ = Font::systemFont(15);
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsWhenHighlighted_ = true;
    bool showsTouch_ = false;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace ui
