/*
 * Ties backend class names to C++ types in two separate steps, because the card's name depends on
 * a switch while the others are fixed.
 */
#include "app/model/TQRecordClasses.h"

#include "app/model/TQActivity.h"
#include "app/model/TQChannel.h"
#include "app/model/TQComment.h"
#include "app/model/TQConfig_Card.h"
#include "app/model/TQSkillProperty.h"
#include "app/model/ZTQChannelRank.h"
#include "app/model/ZTQChannelRecommend.h"
#include "platform/backend/sdk/ClassRegistry.h"

namespace tq {

void registerRecordClasses() {
    backend::registerSubclass<TQActivity>();
    backend::registerSubclass<TQComment>();
    backend::registerSubclass<TQChannel>();
    backend::registerSubclass<ZTQChannelRank>();
    backend::registerSubclass<ZTQChannelRecommend>();
    backend::registerSubclass<TQSkillProperty>();
}

void registerCardClass() {
    // Asks for the name at call time, so cached parameters should be available before this runs.
    backend::registerSubclass<TQConfig_Card>();
    TQConfig_Card::registerArchiveClass();
}

}  // namespace tq
