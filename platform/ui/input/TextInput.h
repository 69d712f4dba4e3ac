#pragma once

#include <memory>
#include <string>

namespace ui {

class View;

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// What the keyboard types into: the first responder when it is a text field or text view.
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnKeyPressed() = 0;
    virtual bool hasText() const = 0;
    // The keyboard's return key is disabled while empty when this is set.
    virtual bool enablesReturnKeyAutomatically() const { return false; }
    virtual ReturnKeyType returnKeyType() const { return ReturnKeyType::Default; }
    virtual KeyboardType keyboardType() const { return KeyboardType::Default; }
    // A custom keyboard and a bar above it.
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
};

}  // namespace ui
