#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/TQActivity.h"
#include "app/model/TQActivityObject.h"
#include "app/model/TQChannel.h"
#include "app/model/TQChannelObject.h"
#include "app/model/TQComment.h"
#include "app/model/TQConfig_Card.h"
#include "app/model/ZTQChannelRank.h"
#include "app/model/ZTQChannelRecommend.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Error.h"

// The access layer between the screens and the backend: every query and write of activities,
// channels, comments and likes goes through it. It keeps no state and shows nothing; every
// operation ends in one callback on the main thread with a result or the platform's error.
class TQNetworkAction {
public:
    using ActivityList = std::vector<std::shared_ptr<TQActivity>>;
    // A list, or nothing and the error.
    using ActivityListBlock = std::function<void(std::optional<ActivityList> activities, fnd::MaybeError error)>;
    using ActivityBlock = std::function<void(std::shared_ptr<TQActivity> activity, fnd::MaybeError error)>;
    using CommentBlock = std::function<void(std::shared_ptr<TQComment> comment, fnd::MaybeError error)>;
    using FlagBlock = std::function<void(bool succeeded, fnd::MaybeError error)>;

    // Every activity list comes in pages of this many; page n skips n pages.
    static constexpr int64_t kActivityPageSize = 5;

    // The shared instance (no screen uses it; each screen makes its own).
    static std::shared_ptr<TQNetworkAction> action();

    // Works on the default client unless given another device's client.
    explicit TQNetworkAction(std::shared_ptr<backend::Client> client = nullptr);

    // Posts an activity: uploads the own photo (blocking), saves the activity, appends it to the
    // user's list and, for a channel post, raises the channel's count. Blocks the caller for the
    // upload and the channel re-read. The callback gets the activity when every step succeeded.
    void createActivityWithActivityObject(const TQActivityObject& object, ActivityBlock block);

    // One feed page; gender / special 2 mean all; a location limits the page to that place.
    void fetchActivityFromIndex(int64_t index, int64_t gender, int64_t special,
                                const std::optional<std::string>& location, ActivityListBlock block);
    // One page of all live activities.
    void fetchActivityFromIndex(int64_t index, ActivityListBlock block);
    // One page of a channel's activities: category 1 hottest first, 0 newest first, any other the
    // backend's own order.
    void fetchActivityFromChannel(const std::shared_ptr<TQChannel>& channel, int64_t fromIndex, int64_t category,
                                  ActivityListBlock block);
    // The user's own live activities, oldest first; the second form keeps one appearance only.
    void fetchUserActivitysFromUser(const std::shared_ptr<backend::BackendUser>& user, ActivityListBlock block);
    void fetchUserActivitysFromUser(const std::shared_ptr<backend::BackendUser>& user, bool special,
                                    ActivityListBlock block);
    // The activity read again with its related records.
    void refreshActivityById(const std::string& activityId, ActivityBlock block);

    // Likes the activity, or takes the current user's like back. The loaded record changes at
    // once; when the save fails it is put back as it was before the call.
    void likeOrNoOfActivity(const std::shared_ptr<TQActivity>& activity, FlagBlock block);

    // Comments on the activity (a reply when `toUser` is given).
    void commentToUser(const std::shared_ptr<backend::BackendUser>& toUser, const std::optional<std::string>& toUserName,
                       const std::shared_ptr<TQActivity>& activity, const std::string& content, CommentBlock block);

    // ---- channels, follow list, nickname check and card catalogue ----
    using ChannelList = std::vector<std::shared_ptr<TQChannel>>;
    using ChannelListBlock = std::function<void(std::optional<ChannelList> channels, fnd::MaybeError error)>;
    using ChannelBlock = std::function<void(std::shared_ptr<TQChannel> channel, fnd::MaybeError error)>;
    using RankListBlock = std::function<void(std::optional<std::vector<std::shared_ptr<ZTQChannelRank>>> ranks,
                                             fnd::MaybeError error)>;
    using RecommendListBlock = std::function<void(
        std::optional<std::vector<std::shared_ptr<ZTQChannelRecommend>>> recommendations, fnd::MaybeError error)>;
    // The followed channels as stored (pointers to channel records).
    using ValueListBlock = std::function<void(std::optional<fnd::Array> values, fnd::MaybeError error)>;
    using UserBlock = std::function<void(std::shared_ptr<backend::BackendUser> user, fnd::MaybeError error)>;
    using CardListBlock = std::function<void(std::optional<std::vector<std::shared_ptr<TQConfig_Card>>> cards,
                                             fnd::MaybeError error)>;

    // The newest and hottest channel lists come in pages of this many.
    static constexpr int64_t kChannelPageSize = 20;
    // The catalogue comes whole, up to this many cards.
    static constexpr int64_t kCardConfigLimit = 1000;

    // Creates a channel that its creator then follows; a custom picture is uploaded first
    // (blocking the caller). The callback gets the channel when every step succeeded.
    void createChannelWithObject(const TQChannelObject& object, ChannelBlock block);
    void fetchChannelRankWithBlock(RankListBlock block);
    void fetchChannelRecommendWithBlock(RecommendListBlock block);
    // The current user's followed channels; an empty array when the user follows none.
    void fetchUserFollowChannelWithBlock(ValueListBlock block);
    // One page of channels, most recently updated / most activities first; special 2 means all.
    void fetchNewestChannelFromIndex(int64_t index, int64_t special, ChannelListBlock block);
    void fetchHotestChannelFromIndex(int64_t index, int64_t special, ChannelListBlock block);
    // The first user with exactly that nickname; nobody → nothing and the no-result error.
    void isNicknameHasUsed(const std::string& nickname, UserBlock block);
    // The card catalogue by card number, from the class "ReviewSwitch" selects.
    void fetchCardConfigWithBlock(CardListBlock block);
    // The user record read with a blocking fetch; nothing when it fails.
    std::shared_ptr<backend::BackendUser> fetchUserWithId(const std::string& userId);
    // The object ids of the records, in order.
    static std::vector<std::string> getObjectIds(const backend::ObjectList& records);

    const std::shared_ptr<backend::Client>& client() const { return client_; }

private:
    std::shared_ptr<backend::BackendUser> currentUser() const;
    void fetchUserActivities(const std::shared_ptr<backend::BackendUser>& user, std::optional<int64_t> special,
                             ActivityListBlock block);
    // A new record on this action's client.
    template <class T>
    std::shared_ptr<T> makeRecord() const {
        auto record = std::make_shared<T>();
        if (client_) record->setClient(client_);
        return record;
    }
    static fnd::Error notSignedIn();

    std::shared_ptr<backend::Client> client_;
};
