#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A place as a pill: a location icon (set by the screen) and a text; the width follows the text.
class TQActivityInfoView : public ui::View, public ui::NibAwakable {
public:
    static constexpr const char* kNibName = "TQActivityInfoView";

    explicit TQActivityInfoView(ui::Rect frame = {});

    // Loads the content from the nib named after the class (registering the built-in one
    // when nobody registered another) with this view as its owner.
    void awakeFromNib() override;
    static void registerNib();

    // Sets the text and returns the pill's width; without a text the label stays as it was
    // and the pill is only the icon's 15 points.
    double getWidthForInfoViewByLayoutInfoLabelWithStr(const std::optional<std::string>& text);

    const std::shared_ptr<ui::View>& infoView() const { return infoView_; }
    void setInfoView(std::shared_ptr<ui::View> v) { infoView_ = std::move(v); }
    std::shared_ptr<ui::ImageView> locIconImageView() const { return locIconImageView_.lock(); }
    void setLocIconImageView(const std::shared_ptr<ui::ImageView>& v) { locIconImageView_ = v; }
    std::shared_ptr<ui::Label> infoLabel() const { return infoLabel_.lock(); }
    void setInfoLabel(const std::shared_ptr<ui::Label>& v) { infoLabel_ = v; }

private:
    std::shared_ptr<ui::View> infoView_;
    std::weak_ptr<ui::ImageView> locIconImageView_;
    std::weak_ptr<ui::Label> infoLabel_;
};
