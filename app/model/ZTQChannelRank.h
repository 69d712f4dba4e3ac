#pragma once

#include <memory>
#include <string>

#include "app/model/RecordFields.h"
#include "app/model/TQChannel.h"

// One ranked channel of the followed-channels carousel (backend class "ZTQChannelRank");
// kept by the operator.
class ZTQChannelRank : public backend::BackendObject {
public:
    static std::string parseClassName() { return "ZTQChannelRank"; }
    ZTQChannelRank() : backend::BackendObject(parseClassName()) {}

    TQ_INTEGER_FIELD(rankIndex, setRankIndex)
    TQ_FILE_FIELD(rankImage, setRankImage)
    TQ_POINTER_FIELD(TQChannel, channelId, setChannelId)
};
