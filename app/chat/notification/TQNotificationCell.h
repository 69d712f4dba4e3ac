#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/model/TQNotificationData.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// One interaction notification: the type icon and the sender's name coloured by gender, the
// comment, the relative time, and on the right the activity's picture with its text over it.
class TQNotificationCell : public ui::TableViewCell {
public:
    static constexpr const char* kClassName = "TQNotificationCell";
    static constexpr const char* kReuseIdentifier = "notificationCell";
    static constexpr double kRowHeight = 80;
    static constexpr const char* kLikeImage = "chat_icon_like&28";
    static constexpr const char* kCommentImage = "chat_icon_comment";
    static constexpr const char* kPlaceholderImage = "dynamic_loading";
    static constexpr const char* kThemeImageFormat = "theme_dynamic_%lld.jpg";
    // Texts from a payload are cut to this many characters before they are laid out.
    static constexpr size_t kMaxShownCharacters = 140;

    explicit TQNotificationCell(Style style = Style::Default, std::string reuseIdentifier = kReuseIdentifier)
        : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

    // A cell with its parts laid out for a row of `width`.
    static std::shared_ptr<TQNotificationCell> cellWithWidth(double width, std::string reuseIdentifier = kReuseIdentifier);

    void layoutNameLabel(const std::string& name, int64_t gender);
    void layoutTypeImageView(int64_t type);
    // Everything the row shows for one push-log row's payload and sending time.
    void fill(const TQNotificationData& data, double createdAt);

    static std::string themeImageName(int64_t imageType);

    const std::shared_ptr<ui::ImageView>& notificationActivityImageView() const { return activityImageView_; }
    const std::shared_ptr<ui::Label>& notificationActivityContentLabel() const { return activityContentLabel_; }
    const std::shared_ptr<ui::Label>& notificationUserLabel() const { return userLabel_; }
    const std::shared_ptr<ui::ImageView>& notificationTypeImageView() const { return typeImageView_; }
    const std::shared_ptr<ui::Label>& notificationCommentLabel() const { return commentLabel_; }
    const std::shared_ptr<ui::Label>& notificationTimeLabel() const { return timeLabel_; }

private:
    void build(double width);
    // Places the lines for a row with or without a comment.
    void layoutLines(bool withComment);

    std::shared_ptr<ui::ImageView> activityImageView_, typeImageView_;
    std::shared_ptr<ui::Label> activityContentLabel_, userLabel_, commentLabel_, timeLabel_;
};
