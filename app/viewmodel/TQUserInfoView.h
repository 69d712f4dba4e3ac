#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A user's identity as a pill whose width follows its texts: name, gender icon, title on a
// stretchable background, auto-reply voice icon and shapeshift icon in one row. The screen
// places the view, fills it in the order name, title, width, and sets its own width
// constraint of the pill to the width returned last.
class TQUserInfoView : public ui::View, public ui::NibAwakable {
public:
    static constexpr const char* kNibName = "TQUserInfoView";
    // Room between the title's text and the ends of its tag, as the feed rows' title tag has.
    static constexpr double kTitlePadding = 6;

    explicit TQUserInfoView(ui::Rect frame = {});

    // Loads the content from the nib named after the class (registering the built-in one
    // when nobody registered another) with this view as its owner.
    void awakeFromNib() override;
    // The built-in content of the nib.
    static void registerNib();

    // Sets the name and the name label's width; returns that width.
    double layoutUserNameLabel(const std::string& name);
    // Sets the title, its background and width; 0 without a title (the zero width hides
    // whatever the label and background held before). The title's width is its tag's: the
    // text, centred, with kTitlePadding on either side.
    double layoutTitleLabel(const std::optional<std::string>& title, const ui::ImagePtr& bgImage);
    // Sets the voice icon (voice 0 male, 1 female, 2 none) and the shapeshift icon; returns
    // the width of the whole pill.
    double getWidthForInfoViewFromNameWidth(double nameWidth, double titleWidth, bool special, int64_t voice);

    // Outlets.
    const std::shared_ptr<ui::View>& infoView() const { return infoView_; }
    std::shared_ptr<ui::Label> userNameLabel() const { return userNameLabel_.lock(); }
    std::shared_ptr<ui::LayoutConstraint> userNameLabelWidth() const { return userNameLabelWidth_.lock(); }
    std::shared_ptr<ui::ImageView> userGenderImageView() const { return userGenderImageView_.lock(); }
    std::shared_ptr<ui::ImageView> userTitleBg() const { return userTitleBg_.lock(); }
    std::shared_ptr<ui::Label> userTitleLabel() const { return userTitleLabel_.lock(); }
    std::shared_ptr<ui::LayoutConstraint> userTitleLabelWidth() const { return userTitleLabelWidth_.lock(); }
    std::shared_ptr<ui::ImageView> userSpecialIcon() const { return userSpecialIcon_.lock(); }
    std::shared_ptr<ui::ImageView> userVoiceIcon() const { return userVoiceIcon_.lock(); }
    std::shared_ptr<ui::LayoutConstraint> userSpecialIconLeadingConstraint() const {
        return userSpecialIconLeadingConstraint_.lock();
    }

    void setInfoView(std::shared_ptr<ui::View> v) { infoView_ = std::move(v); }
    void setUserNameLabel(const std::shared_ptr<ui::Label>& v) { userNameLabel_ = v; }
    void setUserNameLabelWidth(const std::shared_ptr<ui::LayoutConstraint>& v) { userNameLabelWidth_ = v; }
    void setUserGenderImageView(const std::shared_ptr<ui::ImageView>& v) { userGenderImageView_ = v; }
    void setUserTitleBg(const std::shared_ptr<ui::ImageView>& v) { userTitleBg_ = v; }
    void setUserTitleLabel(const std::shared_ptr<ui::Label>& v) { userTitleLabel_ = v; }
    void setUserTitleLabelWidth(const std::shared_ptr<ui::LayoutConstraint>& v) { userTitleLabelWidth_ = v; }
    void setUserSpecialIcon(const std::shared_ptr<ui::ImageView>& v) { userSpecialIcon_ = v; }
    void setUserVoiceIcon(const std::shared_ptr<ui::ImageView>& v) { userVoiceIcon_ = v; }
    void setUserSpecialIconLeadingConstraint(const std::shared_ptr<ui::LayoutConstraint>& v) {
        userSpecialIconLeadingConstraint_ = v;
    }

    void layoutSubviews() override;

private:
    // Places the row's elements from the constraints' constants.
    void layoutRow();
    // What the row keeps whole beside a name and a title tag of `titleWidth`: the gender,
    // voice and shapeshift icons and the gaps.
    double fixedRowWidth(double titleWidth) const;

    std::shared_ptr<ui::View> infoView_;
    std::weak_ptr<ui::Label> userNameLabel_;
    std::weak_ptr<ui::LayoutConstraint> userNameLabelWidth_;
    std::weak_ptr<ui::ImageView> userGenderImageView_;
    std::weak_ptr<ui::ImageView> userTitleBg_;
    std::weak_ptr<ui::Label> userTitleLabel_;
    std::weak_ptr<ui::LayoutConstraint> userTitleLabelWidth_;
    std::weak_ptr<ui::ImageView> userSpecialIcon_;
    std::weak_ptr<ui::ImageView> userVoiceIcon_;
    std::weak_ptr<ui::LayoutConstraint> userSpecialIconLeadingConstraint_;
    // The shapeshift icon's picture as the nib gave it, so that a view filled for a normal
    // user and then for a shapeshifted one shows the icon again.
    ui::ImagePtr specialIconImage_;
};
