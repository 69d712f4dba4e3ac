#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shell/UILabel_Custom.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

class TQActivityViewModel;

// The feed row of one activity: author (avatar or card figure, headwear, name, title pill,
// shapeshift badge, gender, place and details), the photo or theme with the outlined text and
// the channel tag, the chat button and the like button with its count. Made by its nib (the
// class name); the controllers wire the buttons to their own actions.
class TQActivityTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kClassName = "TQActivityTableViewCell";
    static constexpr double kRowHeight = 304;

    TQActivityTableViewCell();

    // Loads the nib named after the class; selection style none.
    static std::shared_ptr<TQActivityTableViewCell> cellInit();
    static void registerNib();

    void layoutUserNameLabel(const std::optional<std::string>& name);
    void layoutUserTitleLabel(const std::optional<std::string>& title);
    void layoutToChannelView(const std::optional<std::string>& name);

    // Sets every shown value of the row from the model (buttons keep their actions; the tags
    // become `row`), so nothing of an earlier row survives reuse.
    void fillWithViewModel(const TQActivityViewModel& model, long row);

    void layoutSubviews() override;

#define TQ_OUTLET(Type, name, setter)                                      \
    std::shared_ptr<Type> name() const { return name##_.lock(); }        \
    void setter(const std::shared_ptr<Type>& v) { name##_ = v; }
    TQ_OUTLET(ui::ImageView, headPhoto, setHeadPhoto)
    TQ_OUTLET(ui::ImageView, avatarTagImageView, setAvatarTagImageView)
    TQ_OUTLET(ui::Button, toChatButton, setToChatButton)
    // Over the avatar: opens the author's profile where the screen wires it.
    TQ_OUTLET(ui::Button, headButton, setHeadButton)
    TQ_OUTLET(ui::Label, userName, setUserName)
    TQ_OUTLET(UILabel_Custom, activityText, setActivityText)
    TQ_OUTLET(ui::Label, someActivityInfo, setSomeActivityInfo)
    TQ_OUTLET(ui::ImageView, activityPhoto, setActivityPhoto)
    TQ_OUTLET(ui::Label, activityLike, setActivityLike)
    TQ_OUTLET(ui::Button, addLike, setAddLike)
    TQ_OUTLET(ui::ImageView, locationImage, setLocationImage)
    TQ_OUTLET(ui::ImageView, genderImage, setGenderImage)
    TQ_OUTLET(ui::ImageView, userTitleBg, setUserTitleBg)
    TQ_OUTLET(ui::Label, userTitle, setUserTitle)
    TQ_OUTLET(ui::ImageView, specialImageView, setSpecialImageView)
    TQ_OUTLET(ui::View, toChannelView, setToChannelView)
    TQ_OUTLET(ui::LayoutConstraint, toChannelViewWidthConstraint, setToChannelViewWidthConstraint)
    TQ_OUTLET(ui::ImageView, toChannelBg, setToChannelBg)
    TQ_OUTLET(ui::Label, toChannelNameLabel, setToChannelNameLabel)
    TQ_OUTLET(ui::Button, toChannelButton, setToChannelButton)
    TQ_OUTLET(ui::LayoutConstraint, userNameWidthConstraint, setUserNameWidthConstraint)
    TQ_OUTLET(ui::LayoutConstraint, userTitleWidthConstraint, setUserTitleWidthConstraint)
#undef TQ_OUTLET

private:
    std::weak_ptr<ui::ImageView> headPhoto_, avatarTagImageView_, activityPhoto_, locationImage_, genderImage_,
        userTitleBg_, specialImageView_, toChannelBg_;
    std::weak_ptr<ui::Button> toChatButton_, addLike_, toChannelButton_, headButton_;
    std::weak_ptr<ui::Label> userName_, someActivityInfo_, activityLike_, userTitle_, toChannelNameLabel_;
    std::weak_ptr<UILabel_Custom> activityText_;
    std::weak_ptr<ui::View> toChannelView_;
    std::weak_ptr<ui::LayoutConstraint> toChannelViewWidthConstraint_, userNameWidthConstraint_,
        userTitleWidthConstraint_;
};
