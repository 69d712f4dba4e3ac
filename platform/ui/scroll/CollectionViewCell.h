/*
 * Declares a cell that carries a reuse identifier, a selected flag and a content view kept at the
 * size of its bounds. The content view is made with the cell but attached later, by the first
 * contentView() call, a move to a superview or a layout pass.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/view/View.h"

namespace ui {

// An item of a collection view; subclasses put their views in the content view.
class CollectionViewCell : public View, public NibAwakable {
public:
    explicit CollectionViewCell(Rect frame = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    const std::shared_ptr<View>& contentView();
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s) { selected_ = s; }
    // Clears the flag directly, so an overridden setSelected does not run here.
    virtual void prepareForReuse() { selected_ = false; }

    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<View>& superview) override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
};

using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

}  // namespace ui
