#pragma once

#include <functional>
#include <memory>

#include "platform/kinds/form/FormDescription.h"
#include "platform/ui/view/View.h"

namespace kinds {

// A built form shown as a grouped table: section headers, then rows with their title and
// value text; action rows are centred, rows with a sub-form behind them carry a chevron.
class FormView : public ui::View {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 38;

    static std::shared_ptr<FormView> make(ui::Rect frame, std::shared_ptr<Form> form);
    FormView(ui::Rect frame, std::shared_ptr<Form> form);
    const std::shared_ptr<Form>& form() const { return form_; }

    // A tap on a row: an action goes along the responder chain (answered by the first
    // FormActionResponder that takes it; nothing happens when none does); a sub-form row
    // asks `openSubform`. Answers whether anything took the tap.
    bool selectRow(size_t section, size_t row);
    std::function<void(const std::shared_ptr<Form>&, const FormRow&)> openSubform;

    // The row's frame in this view.
    ui::Rect rectForRow(size_t section, size_t row) const;
    void reload();

private:
    std::shared_ptr<Form> form_;
};

}  // namespace kinds
