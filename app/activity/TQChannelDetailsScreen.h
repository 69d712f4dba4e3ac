#pragma once

#include <memory>

#include "app/model/TQChannel.h"
#include "platform/ui/controller/ViewController.h"

// What the activity screens need of the channel page: made from its factory "TQChannelDetailsViewController"
// (registered by the channel area) with the channel to show.
class TQChannelDetailsScreen {
public:
    static constexpr const char* kClassName = "TQChannelDetailsViewController";
    virtual ~TQChannelDetailsScreen() = default;
    virtual void setChannel(std::shared_ptr<TQChannel> channel) = 0;

    // A new channel page for the channel; nothing when the channel area is not part of the
    // application or there is no channel.
    static std::shared_ptr<ui::ViewController> make(const std::shared_ptr<TQChannel>& channel);
};
