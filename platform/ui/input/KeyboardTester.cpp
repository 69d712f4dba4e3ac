/*
 * Plays typed text, return and delete into the input the keyboard currently serves, one key at a
 * time, and reports false at the first key that finds no input.
 */
#include "platform/ui/input/KeyboardTester.h"

#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TextInput.h"

namespace ui {

namespace {

// Presses one key: true when it reached an input (none does while an alert covers it).
template <class Press>
bool press(Press&& pressOn) {
    // Looked up afresh for each key, because an earlier key may have changed or dismissed the
    // input.
    auto input = Keyboard::shared()->currentInput();
    if (!input) return false;
    pressOn(*input);
    return true;
}

}  // namespace

// Stops at the first lost key, leaving what was already typed in place.
bool KeyboardTester::type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the UTF-8 length, so 0xE5 takes three bytes as one key.
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        std::string key = text.substr(i, len);
        if (!press([&](TextInput& input) { input.insertText(key); })) return false;
        i += len;
    }
    return true;
}

bool KeyboardTester::pressReturn() {
    return press([](TextInput& input) {
        if (input.enablesReturnKeyAutomatically() && !input.hasText()) return;
        input.insertText("\n");
    });
}

bool KeyboardTester::deleteBackward(int times) {
    for (int i = 0; i < times; ++i)
        if (!press([](TextInput& input) { input.deleteBackward(); })) return false;
    return true;
}

}  // namespace ui
