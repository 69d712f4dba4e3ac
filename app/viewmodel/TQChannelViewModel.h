#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TQChannel.h"
#include "app/viewmodel/TQViewModelProperty.h"

// What a channel row or a channel page head shows. A screen shows the theme image of
// channelThemeNo when it is not 0, else the picture at channelBgUrl.
class TQChannelViewModel {
public:
    TQChannelViewModel() = default;
    static TQChannelViewModel initWithChannel(const std::shared_ptr<TQChannel>& channel);

    TQ_VM_PROPERTY(std::optional<std::string>, channelName, setChannelName)
    TQ_VM_PROPERTY(std::string, channelCreatorName, setChannelCreatorName)
    TQ_VM_PROPERTY(std::string, numberOfActivity, setNumberOfActivity)
    TQ_VM_PROPERTY(std::optional<std::string>, channelBgUrl, setChannelBgUrl)
    TQ_VM_PROPERTY(int64_t, channelThemeNo, setChannelThemeNo)
    TQ_VM_PROPERTY(bool, isSpecial, setIsSpecial)
};
