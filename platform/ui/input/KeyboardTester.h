#pragma once

#include <string>

namespace ui {

// Test helpers playing the keyboard into the text input that is first responder.
// Each returns false when no keyboard is up (nothing would have been typed). Keys pressed while
// a modal alert covers the input go nowhere, as on the phone, and count as pressed.
class KeyboardTester {
public:
    // One character at a time, like a person typing.
    static bool type(const std::string& text);
    // The return key (Send): a text field's should-return, a text view's "\n" replacement.
    static bool pressReturn();
    static bool pressSend() { return pressReturn(); }
    static bool deleteBackward(int times = 1);
};

}  // namespace ui
