#pragma once

#include <string>

namespace ui {

// Test helpers playing the keyboard into the text input that is first responder.
// Each returns false when the keys reached no input: no keyboard is up, or a modal alert covers
// the input (the keys go nowhere then, as on the phone). A test that types checks the answer,
// so an alert that ate its keys fails it there rather than passing unnoticed.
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
