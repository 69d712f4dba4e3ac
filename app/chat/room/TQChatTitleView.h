#pragma once

#include <memory>

#include "app/viewmodel/TQActivityInfoView.h"
#include "app/viewmodel/TQUserInfoView.h"
#include "platform/ui/view/View.h"

// The chat screen's title: the partner's name pill (name, gender, title, voice and shapeshift
// marks) over the location pill, both centred in the navigation bar's 44 points.
class TQChatTitleView : public ui::View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kRowHeight = 21;

    TQChatTitleView();
    // A title view with its content loaded.
    static std::shared_ptr<TQChatTitleView> init();
    void awakeFromNib();

    const std::shared_ptr<ui::View>& titleView() const { return titleView_; }
    std::shared_ptr<TQUserInfoView> userInfoView() const { return userInfoView_.lock(); }
    std::shared_ptr<TQActivityInfoView> locInfoView() const { return locInfoView_.lock(); }

    // Places the pills, once filled, for the widths their texts want and answers the title's
    // width (the wider of both).
    double layoutWithInfoWidth(double infoWidth, double locationWidth);
    // Fits the pills into the width the title has: a navigation bar gives it no more than the
    // room between its buttons, and a name, title or place too long for that is cut with "…".
    void layoutSubviews() override;

private:
    void load();
    void fitPills(double width);

    // What the filled pills want: the whole pills and the place.
    double infoWidth_ = 0, locationWidth_ = 0, placeWidth_ = 0;

    std::shared_ptr<ui::View> titleView_;
    std::weak_ptr<TQUserInfoView> userInfoView_;
    std::weak_ptr<TQActivityInfoView> locInfoView_;
};
