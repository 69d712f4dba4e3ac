#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kinds/form/FormField.h"

namespace kinds {

// An object a form is built from: its properties, and the optional descriptions it answers —
// a list of fields, a list of extra fields (rows after the properties) and, per property, a
// field description (the "<property>Field" answer).
class FormObject {
public:
    struct Property {
        std::string name;
        FormFieldType type = FormFieldType::Text;
        std::function<fnd::Value()> get;
        std::function<void(fnd::Value)> set;
        std::function<std::shared_ptr<FormObject>()> subform;  // for FormFieldType::Form
    };

    virtual ~FormObject() = default;
    virtual std::vector<Property> formProperties() = 0;
    virtual std::optional<std::vector<FormFieldEntry>> fields() { return std::nullopt; }
    virtual std::optional<std::vector<FormFieldDescription>> extraFields() { return std::nullopt; }
    virtual std::optional<FormFieldDescription> fieldDescription(const std::string& /*property*/) { return std::nullopt; }
};

}  // namespace kinds
