#pragma once

#include <memory>

#include "app/viewmodel/TQChannelViewModel.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A channel in every channel list: its picture behind the name, the owner line, the activity
// count and the shapeshift badge. 104 points high.
class TQChannelTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kClassName = "TQChannelTableViewCell";
    static constexpr double kRowHeight = 104;
    static constexpr const char* kLoadingImage = "channel_loading";

    TQChannelTableViewCell() : ui::TableViewCell(Style::Default, kClassName) {}

    // From the nib of the class name, without selection highlight.
    static std::shared_ptr<TQChannelTableViewCell> cellInit();
    static void registerNib();

    void awakeFromNib() override;
    // Everything a row shows, set again on every fill (rows are reused).
    void fillWithViewModel(const TQChannelViewModel& model);

    std::shared_ptr<ui::ImageView> channelBgImage() const { return channelBgImage_.lock(); }
    std::shared_ptr<ui::Label> channelNameLabel() const { return channelNameLabel_.lock(); }
    std::shared_ptr<ui::Label> channelCratorLabel() const { return channelCratorLabel_.lock(); }
    std::shared_ptr<ui::Label> channelContentSumLabel() const { return channelContentSumLabel_.lock(); }
    std::shared_ptr<ui::ImageView> channelSpecialImage() const { return channelSpecialImage_.lock(); }

private:
    std::weak_ptr<ui::ImageView> channelBgImage_, channelSpecialImage_;
    std::weak_ptr<ui::Label> channelNameLabel_, channelCratorLabel_, channelContentSumLabel_;
};
