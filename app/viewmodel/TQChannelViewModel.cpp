/*
 * Copies a channel into the texts of its row or head and sets either the picture URL or the theme
 * number, never both.
 */
#include "app/viewmodel/TQChannelViewModel.h"

#include "app/model/TQCodes.h"

TQChannelViewModel TQChannelViewModel::initWithChannel(const std::shared_ptr<TQChannel>& channel) {
    TQChannelViewModel m;
    if (!channel) return m;
    m.setChannelName(channel->channelName());
    m.setChannelCreatorName("频道主：" + channel->creatorNickname().value_or(""));
    m.setNumberOfActivity(std::to_string(channel->channelContentSum()) + "条动态");
    int64_t theme = channel->channelThemeNo();
    if (theme == tq::kChannelThemeOwnPicture) {
        auto picture = channel->channelCustomImage();
        // An own-picture channel without a usable URL gets neither a picture nor a theme number.
        if (picture && !picture->url().empty()) m.setChannelBgUrl(picture->url());
    } else {
        m.setChannelThemeNo(theme);
    }
    m.setIsSpecial(channel->isSpecial() != 0);
    return m;
}
