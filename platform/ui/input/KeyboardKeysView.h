#pragma once

#include <string>
#include <vector>

#include "platform/ui/input/TextInput.h"
#include "platform/ui/view/View.h"

namespace ui {

// The keys the on-screen keyboard shows, in the layout the focused input asks for: letters
// (QWERTY with shift, delete, the number key, the space bar "空格" and the return key labelled
// as the input asks: "发送", "完成", ...), the e-mail and URL letter layouts with their own
// bottom rows, digits and punctuation, or the twelve-key number and phone pads. Every kind
// fills the same height, so the keyboard's frames do not change with it. Drawn only: text
// comes in from the desktop keyboard (the simulator) or the keyboard tester, not from taps on
// these keys.
class KeyboardKeysView : public View {
public:
    using View::View;

    // How a key is painted: a white letter key, a grey function key, the return key (blue
    // while it names an action), or a blank place on a pad.
    enum class KeyKind { Letter, Function, Return, Blank };
    struct Key {
        std::string label;
        std::string caption;  // the small letters under a pad's digit
        Rect frame;           // the key's cap, in the view's bounds
        KeyKind kind;
        double fontSize;      // of the label
        bool raised = false;  // a pad's digit sits high, over the place of its caption
    };

    void setReturnKeyType(ReturnKeyType type);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return keyboardType_; }
    // The label of the return key for an input's return key type.
    static std::string returnKeyTitle(ReturnKeyType type);

    // The keys as they are laid out in the current bounds.
    std::vector<Key> keys() const;

    void drawRect(GraphicsContext& c, Rect dirty) override;
    bool hasCustomDrawing() const override { return true; }

private:
    std::vector<Key> letterKeys() const;
    std::vector<Key> punctuationKeys() const;
    std::vector<Key> padKeys() const;

    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
};

}  // namespace ui
