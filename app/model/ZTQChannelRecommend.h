#pragma once

#include <memory>
#include <string>

#include "app/model/RecordFields.h"
#include "app/model/TQChannel.h"

// One recommended channel (backend class "ZTQChannelRecommend"); kept by the operator.
class ZTQChannelRecommend : public backend::BackendObject {
public:
    static std::string parseClassName() { return "ZTQChannelRecommend"; }
    ZTQChannelRecommend() : backend::BackendObject(parseClassName()) {}

    TQ_POINTER_FIELD(TQChannel, channelId, setChannelId)
};
