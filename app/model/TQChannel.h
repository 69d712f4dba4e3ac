/*
 * Maps a channel record of the backend to typed accessors; each macro line names a getter and its
 * setter. The creator is stored twice over, as a pointer to the user and as nickname and card
 * values that are fields of the channel itself.
 */
#pragma once

#include <memory>
#include <string>

#include "app/model/RecordFields.h"
#include "platform/backend/sdk/BackendUser.h"

// One channel (backend class "TQChannel").
class TQChannel : public backend::BackendObject {
public:
    // The constructor passes this same name to the base, so the class name has one source.
    static std::string parseClassName() { return "TQChannel"; }
    TQChannel() : backend::BackendObject(parseClassName()) {}
    static std::shared_ptr<TQChannel> object() { return std::make_shared<TQChannel>(); }

    TQ_STRING_FIELD(channelName, setChannelName)
    TQ_POINTER_FIELD(backend::BackendUser, creator, setCreator)
    TQ_INTEGER_FIELD(isSpecial, setIsSpecial)
    TQ_INTEGER_FIELD(channelContentSum, setChannelContentSum)
    TQ_FILE_FIELD(channelCustomImage, setChannelCustomImage)
    TQ_STRING_FIELD(creatorNickname, setCreatorNickname)
    TQ_INTEGER_FIELD(creatorCardNo, setCreatorCardNo)
    TQ_STRING_FIELD(creatorCardNumber, setCreatorCardNumber)
    TQ_INTEGER_FIELD(channelThemeNo, setChannelThemeNo)
    TQ_INTEGER_FIELD(channelNo, setChannelNo)
};
