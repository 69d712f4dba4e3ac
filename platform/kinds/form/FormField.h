#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Value.h"

namespace kinds {

// What a form row edits, from the property's kind.
enum class FormFieldType { Text, Password, Image, Integer, Option, Form, Button };

// The attributes of one field of a form. A field with a key edits that property; one without
// a key is an extra row (typically a button with an action).
struct FormFieldDescription {
    std::string key;
    std::vector<fnd::Value> options;  // the values offered
    // The display text of a value (options, integers); nothing shows no text.
    std::function<std::optional<std::string>(const fnd::Value&)> valueTransformer;
    std::optional<std::string> header;  // a section title above the field
    std::optional<std::string> title;   // the row text
    std::string action;                 // sent along the responder chain when the row is tapped
    bool isInline = false;              // a sub-form's fields shown in place
};

// An entry of an object's field list: a plain property key or a description.
using FormFieldEntry = std::variant<std::string, FormFieldDescription>;

}  // namespace kinds
