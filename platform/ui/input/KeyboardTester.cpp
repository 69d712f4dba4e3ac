#include "platform/ui/input/KeyboardTester.h"

#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TextInput.h"

namespace ui {

bool KeyboardTester::type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto input = Keyboard::shared()->currentInput();
        if (!input) return false;
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        input->insertText(text.substr(i, len));
        i += len;
    }
    return Keyboard::shared()->currentInput() != nullptr || text.empty();
}

bool KeyboardTester::pressReturn() {
    auto input = Keyboard::shared()->currentInput();
    if (!input) return false;
    if (input->enablesReturnKeyAutomatically() && !input->hasText()) return true;
    input->insertText("\n");
    return true;
}

bool KeyboardTester::deleteBackward(int times) {
    for (int i = 0; i < times; ++i) {
        auto input = Keyboard::shared()->currentInput();
        if (!input) return false;
        input->deleteBackward();
    }
    return true;
}

}  // namespace ui
