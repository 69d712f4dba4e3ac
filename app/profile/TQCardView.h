#pragma once

#include <memory>

#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A card face: the card's picture, a title line and the skill description. Its content comes
// from the nib named after the class, loaded with the view as owner when it wakes from its
// host's layout; the host fills the three outlets.
class TQCardView : public ui::View, public ui::NibAwakable {
public:
    static constexpr const char* kNibName = "TQCardView";

    explicit TQCardView(ui::Rect frame = {});

    void awakeFromNib() override;
    // The built-in face; a host may register another under the same name first.
    static void registerNib();

    const std::shared_ptr<ui::View>& cardView() const { return cardView_; }
    std::shared_ptr<ui::ImageView> cardPhotoImageView() const { return cardPhotoImageView_.lock(); }
    void setCardPhotoImageView(const std::shared_ptr<ui::ImageView>& v) { cardPhotoImageView_ = v; }
    std::shared_ptr<ui::Label> cardSkillTitleLabel() const { return cardSkillTitleLabel_.lock(); }
    void setCardSkillTitleLabel(const std::shared_ptr<ui::Label>& v) { cardSkillTitleLabel_ = v; }
    std::shared_ptr<ui::Label> cardSkillDetailLabel() const { return cardSkillDetailLabel_.lock(); }
    void setCardSkillDetailLabel(const std::shared_ptr<ui::Label>& v) { cardSkillDetailLabel_ = v; }

private:
    std::shared_ptr<ui::View> cardView_;
    std::weak_ptr<ui::ImageView> cardPhotoImageView_;
    std::weak_ptr<ui::Label> cardSkillTitleLabel_;
    std::weak_ptr<ui::Label> cardSkillDetailLabel_;
};
