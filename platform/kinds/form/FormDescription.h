#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kinds/form/FormObject.h"

namespace kinds {

struct Form;

// One row of a built form.
struct FormRow {
    std::string key;
    std::string title;
    FormFieldType type = FormFieldType::Text;
    std::string action;
    std::vector<fnd::Value> options;
    std::function<std::optional<std::string>(const fnd::Value&)> valueTransformer;
    std::function<fnd::Value()> get;
    std::function<void(fnd::Value)> set;
    std::shared_ptr<Form> subform;  // a sub-form behind this row

    fnd::Value value() const { return get ? get() : fnd::Value(); }
    // The text the row shows for its value.
    std::string detailText() const;
};

struct FormSection {
    std::optional<std::string> header;
    std::vector<FormRow> rows;
};

struct Form {
    std::vector<FormSection> sections;
    const FormRow* rowWithKey(const std::string& key) const;
    const FormRow* rowWithTitle(const std::string& title) const;
};

// The form kind: lays out a table form from an object's properties and the descriptions the
// object answers. Fields come in the order of the object's field list (or its properties),
// then its extra fields; a field with a header starts a section; an inline sub-form's fields
// stand in place, any other sub-form lies behind a row.
class FormDescription {
public:
    static std::shared_ptr<Form> formForObject(const std::shared_ptr<FormObject>& object);
    // "loginForm" → "Login Form"
    static std::string titleForKey(const std::string& key);
};

}  // namespace kinds
