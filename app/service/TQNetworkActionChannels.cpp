// The channel half of the access layer: channel creation, the channel lists, the followed
// channels, the nickname check and the card catalogue fetch.
#include "app/service/TQNetworkAction.h"

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/image/ImageCodec.h"

namespace {

using CachePolicy = backend::BackendQuery::CachePolicy;

// Index 0 and below start at the first channel; index 2 skips 2 * 20 = 40.
int64_t channelSkipFor(int64_t index) { return index >= 1 ? index * TQNetworkAction::kChannelPageSize : 0; }

fnd::Error pictureMissing() {
    return fnd::Error(backend::errc::kInvalidFileName, backend::kBackendErrorDomain,
                      "the channel picture could not be encoded");
}

// One page of channels in the given order; appearance 2 leaves the condition out.
backend::BackendQuery channelPage(const std::shared_ptr<backend::Client>& client, int64_t index, int64_t special,
                                  const char* orderKey) {
    // The query is only built here and the caller starts it. Both channel lists share it and
    // differ in the order key alone, so a change to the includes or the page size reaches both.
    auto query = backend::BackendQuery::forSubclass<TQChannel>(client);
    if (special != tq::kFilterAll) query.whereKeyEqualTo("isSpecial", fnd::Value(special));
    query.orderByDescending(orderKey);
    query.includeKey("creator");
    query.includeKey("channelCustomImage");
    query.setLimit(TQNetworkAction::kChannelPageSize);
    query.setSkip(channelSkipFor(index));
    query.setCachePolicy(CachePolicy::NetworkElseCache);
    return query;
}

template <class T, class Block>
backend::ArrayCallback typedList(Block block) {
    // T has to be named by the caller, while Block is deduced from the argument. The one body thus
    // serves rank, recommendation, channel and card lists, whose callbacks all take an optional
    // list and an error.
    return [block = std::move(block)](backend::ObjectList objects, fnd::MaybeError error) {
        if (!block) return;
        if (error) {
            block(std::nullopt, error);
            return;
        }
        block(backend::castAll<T>(objects), std::nullopt);
    };
}

}  // namespace

// Runs in a fixed order: sign-in check, picture upload, channel save, then the creator's follow
// list. The first step that fails ends the chain with its error, and earlier steps are not undone
// except for the uploaded file.
void TQNetworkAction::createChannelWithObject(const TQChannelObject& object, ChannelBlock block) {
    // Holds its own copy of the callback and the one test for an empty callback; the nested save
    // callbacks copy it in turn, so it outlives this method.
    auto finish = [block](std::shared_ptr<TQChannel> channel, fnd::MaybeError error) {
        if (block) block(std::move(channel), std::move(error));
    };
    auto userRecord = currentUser();
    if (!userRecord) {
        finish(nullptr, notSignedIn());
        return;
    }
    TQCustomUser user(userRecord);
    auto channel = makeRecord<TQChannel>();
    channel->setChannelName(object.channelName());
    channel->setCreator(userRecord);
    channel->setChannelContentSum(object.channelContentSum());
    // Nickname and card are copied into the channel as they are now; a later change to the user
    // does not alter them here.
    channel->setCreatorNickname(user.nickname());
    channel->setCreatorCardNo(user.cardNo());
    channel->setCreatorCardNumber(user.cardNumber());
    channel->setIsSpecial(object.isSpecial());
    channel->setChannelThemeNo(object.channelThemeType());

    if (object.channelThemeType() == tq::kChannelThemeOwnPicture) {
        std::optional<fnd::Data> png;
        // A picture that was not supplied and one that cannot be encoded both leave this empty and
        // end in the same error.
        if (object.channelCustomImage()) png = ui::ImageCodec::encodePNG(*object.channelCustomImage());
        if (!png) {
            finish(nullptr, pictureMissing());
            return;
        }
        // Blocking upload on the caller's thread; the screen waits for it.
        auto file = backend::BackendFile::fileWithName("channelCustomImage.png", std::move(*png), client_);
        // The upload comes before the channel save because the channel refers to the stored file.
        // When it fails, no channel record has been written yet.
        auto uploaded = file->save();
        if (!uploaded.ok()) {
            file->deleteInBackground();
            finish(nullptr, uploaded.error);
            return;
        }
        channel->setChannelCustomImage(file);
    }

    channel->saveInBackground([channel, userRecord, finish](bool, fnd::MaybeError error) {
        if (error) {
            finish(nullptr, error);
            return;
        }
        // The creator follows the new channel.
        TQCustomUser owner(userRecord);
        // The follow entry is a pointer to the channel, which needs the object id given by the
        // save that has just succeeded. Moving this ahead of that save would leave nothing to
        // point at.
        auto follows = owner.followChannels();
        fnd::ObjectPtr entry = channel;
        follows.emplace_back(entry);
        owner.setFollowChannels(std::move(follows));
        userRecord->saveInBackground([channel, finish](bool, fnd::MaybeError error) {
            if (error) {
                // The channel stays stored, but its creator does not follow it.
                finish(nullptr, error);
                return;
            }
            finish(channel, std::nullopt);
        });
    });
}

void TQNetworkAction::fetchChannelRankWithBlock(RankListBlock block) {
    // Neither order nor limit is set, so both are left to the query's defaults.
    auto query = backend::BackendQuery::forSubclass<ZTQChannelRank>(client_);
    query.includeKey("channelId");
    query.includeKey("rankImage");
    query.setCachePolicy(CachePolicy::NetworkElseCache);
    query.findObjectsInBackground(typedList<ZTQChannelRank>(std::move(block)));
}

void TQNetworkAction::fetchChannelRecommendWithBlock(RecommendListBlock block) {
    auto query = backend::BackendQuery::forSubclass<ZTQChannelRecommend>(client_);
    query.includeKey("channelId");
    query.setCachePolicy(CachePolicy::NetworkElseCache);
    query.findObjectsInBackground(typedList<ZTQChannelRecommend>(std::move(block)));
}

void TQNetworkAction::fetchUserFollowChannelWithBlock(ValueListBlock block) {
    auto userRecord = currentUser();
    // Without a signed-in user the callback runs at once, before this method returns.
    if (!userRecord) {
        if (block) block(std::nullopt, notSignedIn());
        return;
    }
    // The user record is read again rather than taken from memory, so that the include brings the
    // followed channels along with their fields.
    auto query = backend::BackendQuery::userQuery(client_);
    query.includeKey("followChannels");
    query.setCachePolicy(CachePolicy::NetworkElseCache);
    query.getObjectInBackgroundWithId(userRecord->objectId(),
                                      [block](backend::BackendObjectPtr user, fnd::MaybeError error) {
                                          if (!block) return;
                                          if (error || !user) {
                                              block(std::nullopt, error);
                                              return;
                                          }
                                          // An absent field reads as an empty array.
                                          block(user->getArray("followChannels"), std::nullopt);
                                      });
}

void TQNetworkAction::fetchNewestChannelFromIndex(int64_t index, int64_t special, ChannelListBlock block) {
    // "updatedAt" moves with every stored change, not just creation: a post in an old channel
    // raises its count and so brings it back to the top.
    channelPage(client_, index, special, "updatedAt").findObjectsInBackground(typedList<TQChannel>(std::move(block)));
}

void TQNetworkAction::fetchHotestChannelFromIndex(int64_t index, int64_t special, ChannelListBlock block) {
    // The sum grows by one with each post made in the channel, so a channel at 12 comes before one
    // at 7.
    channelPage(client_, index, special, "channelContentSum")
        .findObjectsInBackground(typedList<TQChannel>(std::move(block)));
}

void TQNetworkAction::isNicknameHasUsed(const std::string& nickname, UserBlock block) {
    auto query = backend::BackendQuery::userQuery(client_);
    query.whereKeyEqualTo("nickname", fnd::Value(nickname));
    // One match is enough to call the name taken. A free name also arrives as an error, so the
    // caller must tell the no-result code from a failed request before accepting the name.
    query.getFirstObjectInBackground([block](backend::BackendObjectPtr user, fnd::MaybeError error) {
        if (!block) return;
        block(std::dynamic_pointer_cast<backend::BackendUser>(user), error);
    });
}

void TQNetworkAction::fetchCardConfigWithBlock(CardListBlock block) {
    // The class follows the cached "ReviewSwitch"; its records come back as cards either way.
    std::string className = TQConfig_Card::parseClassName();
    // Registration has to come before the find: it ties the chosen class name to the card type,
    // which the cast in the list callback relies on.
    backend::registerSubclass<TQConfig_Card>(className);
    TQConfig_Card::registerArchiveClass();
    backend::BackendQuery query(className, client_);
    query.orderByAscending("cardNo");
    // The catalogue is read in one request without a skip, so cards beyond the thousandth by
    // number would be left out.
    query.setLimit(kCardConfigLimit);
    query.setCachePolicy(CachePolicy::NetworkOnly);
    query.findObjectsInBackground(typedList<TQConfig_Card>(std::move(block)));
}

std::shared_ptr<backend::BackendUser> TQNetworkAction::fetchUserWithId(const std::string& userId) {
    auto query = backend::BackendQuery::userQuery(client_);
    auto found = query.getObjectWithId(userId);
    // The error is dropped here, so the caller cannot tell an unknown id from a lost connection.
    if (!found.ok()) return nullptr;
    return std::dynamic_pointer_cast<backend::BackendUser>(found.value);
}

std::vector<std::string> TQNetworkAction::getObjectIds(const backend::ObjectList& records) {
    std::vector<std::string> ids;
    ids.reserve(records.size());
    // A null record yields an empty string instead of being skipped, which keeps positions
    // aligned: a record, a null and a record give three entries, the second empty.
    for (const auto& record : records) ids.push_back(record ? record->objectId() : std::string());
    return ids;
}
