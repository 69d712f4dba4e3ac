/*
 * Lays a built form out as labels and cells, and passes taps on its rows to whoever handles them.
 * make() fills the view through reload(), while the constructor alone leaves it without rows.
 * rectForRow() repeats the vertical steps of reload() instead of asking the cells, so a change to
 * the layout has to be made in both. Section and row numbers index the form's own vectors
 * throughout.
 */
#include "platform/kinds/form/FormView.h"

#include "platform/kinds/form/FormActionResponder.h"
#include "platform/ui/widgets/Label.h"

namespace kinds {

FormView::FormView(ui::Rect frame, std::shared_ptr<Form> form) : ui::View(frame), form_(std::move(form)) {
    setBackgroundColor(ui::Color::rgb(239, 239, 244));
}

std::shared_ptr<FormView> FormView::make(ui::Rect frame, std::shared_ptr<Form> form) {
    auto view = std::make_shared<FormView>(frame, std::move(form));
    view->reload();
    return view;
}

// A section takes kHeaderHeight even when it has no header. With two rows in section 0, row 0 of
// section 1 starts at 38 + 2 * 44 + 38 = 164. Numbers outside the form give a default Rect.
ui::Rect FormView::rectForRow(size_t section, size_t row) const {
    double y = 0;
    if (!form_) return {};
    for (size_t s = 0; s < form_->sections.size(); ++s) {
        y += kHeaderHeight;
        for (size_t r = 0; r < form_->sections[s].rows.size(); ++r) {
            if (s == section && r == row) return ui::Rect(0, y, bounds().width(), kRowHeight);
            y += kRowHeight;
        }
    }
    return {};
}

void FormView::reload() {
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    if (!form_) return;
    const double w = bounds().width();
    double y = 0;
    for (size_t s = 0; s < form_->sections.size(); ++s) {
        const auto& section = form_->sections[s];
        if (section.header && !section.header->empty()) {
            auto header = std::make_shared<ui::Label>(ui::Rect(15, y + 14, w - 30, 20));
            header->setText(*section.header);
            header->setFont(ui::Font::systemFont(13));
            header->setTextColor(ui::Color::rgb(109, 109, 114));
            addSubview(header);
        }
        y += kHeaderHeight;
        for (size_t r = 0; r < section.rows.size(); ++r) {
            const auto& row = section.rows[r];
            // The cell is half a point shorter than the step to the next row, so the view's grey
            // background shows through as a separator.
            auto cell = std::make_shared<ui::View>(ui::Rect(0, y, w, kRowHeight - 0.5));
            cell->setBackgroundColor(ui::Color::whiteColor());
            auto title = std::make_shared<ui::Label>(ui::Rect(15, 0, w - 30, kRowHeight - 0.5));
            title->setText(row.title);
            title->setFont(ui::Font::systemFont(17));
            if (row.type == FormFieldType::Button) {
                title->setTextAlignment(ui::TextAlignment::Center);
                title->setTextColor(ui::Color::rgb(0, 122, 255));
            }
            cell->addSubview(title);
            // A sub-form row shows the chevron instead of its value, and its getter is not called
            // here.
            std::string detail = row.subform ? "›" : row.detailText();
            if (!detail.empty()) {
                auto value = std::make_shared<ui::Label>(ui::Rect(w / 2, 0, w / 2 - 15, kRowHeight - 0.5));
                value->setText(detail);
                value->setFont(ui::Font::systemFont(17));
                value->setTextColor(ui::Color::rgb(142, 142, 147));
                value->setTextAlignment(ui::TextAlignment::Right);
                cell->addSubview(value);
            }
            addSubview(cell);
            y += kRowHeight;
        }
    }
}

bool FormView::selectRow(size_t section, size_t row) {
    if (!form_ || section >= form_->sections.size() || row >= form_->sections[section].rows.size()) return false;
    const FormRow& target = form_->sections[section].rows[row];
    if (!target.action.empty()) {
        // The walk starts at this view itself. The cast is needed because FormActionResponder is
        // an interface apart from ui::Responder, and r keeps the responder alive while it performs
        // the action.
        for (std::shared_ptr<ui::Responder> r = shared_from_this(); r; r = r->nextResponder())
            if (auto* answering = dynamic_cast<FormActionResponder*>(r.get()))
                if (answering->respondsToFormAction(target.action)) {
                    answering->performFormAction(target.action, target);
                    return true;
                }
        // An action nobody answers ends the tap here; a sub-form on the same row is not tried.
        return false;
    }
    if (target.subform && openSubform) {
        openSubform(target.subform, target);
        return true;
    }
    return false;
}

}  // namespace kinds
