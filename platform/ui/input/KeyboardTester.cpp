#include "platform/ui/input/KeyboardTester.h"

#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TextInput.h"

namespace ui {

namespace {

// Presses one key: true when the keyboard was up for it (an alert above may have taken it).
template <class Press>
bool press(Press&& pressOn) {
    auto keyboard = Keyboard::shared();
    if (auto input = keyboard->currentInput()) {
        pressOn(*input);
        return true;
    }
    return keyboard->isCoveredByModalWindow();
}

}  // namespace

bool KeyboardTester::type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        std::string key = text.substr(i, len);
        if (!press([&](TextInput& input) { input.insertText(key); })) return false;
        i += len;
    }
    auto keyboard = Keyboard::shared();
    return keyboard->currentInput() != nullptr || keyboard->isCoveredByModalWindow() || text.empty();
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
