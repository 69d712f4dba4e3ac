#pragma once

#include <string>

namespace kinds {

struct FormRow;

// A responder that answers a form's row actions ("submitLogin:"). A tapped action row is
// offered to each responder along the chain until one answers it.
class FormActionResponder {
public:
    virtual ~FormActionResponder() = default;
    virtual bool respondsToFormAction(const std::string& action) const = 0;
    virtual void performFormAction(const std::string& action, const FormRow& sender) = 0;
};

}  // namespace kinds
