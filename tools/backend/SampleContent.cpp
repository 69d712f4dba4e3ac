/*
 * Fills a service with made-up accounts, channels, activities, likes and comments by acting as a
 * number of devices, each with its own client on one in-process transport. The stages of
 * makeSampleContent must keep their order, since later ones point to records saved by earlier
 * ones; the last stage acts as the operator directly on the service. The first failed save or
 * upload ends the run with an error, and what was saved before it stays. Choices come from one
 * seeded generator, while usernames, passwords and the scratch folder's name come from random
 * bytes.
 */
#include "tools/backend/SampleContent.h"

#include <filesystem>
#include <random>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendObject.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/service/InProcessTransport.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "tools/backend/SampleTexts.h"

namespace backendcli {

namespace {

namespace fs = std::filesystem;
using backend::BackendObject;
using backend::BackendObjectPtr;

constexpr double kAvatarPixels = 180;
constexpr const char* kFarFuture = "2099-12-31 23:59:59";

// One sample account together with the client it is signed in on. The plain fields repeat what the
// user record holds, because channels, activities and comments each carry their own copies of some
// of them.
struct Author {
    std::shared_ptr<backend::Client> client;
    std::shared_ptr<backend::BackendUser> user;
    std::string nickname;
    std::string city;
    int64_t gender = 0;
    int64_t cardNo = 1;
    std::string cardNumber;
    // An empty title or headwear means the account has none, and the matching fields are then left
    // off its records.
    std::string title;
    std::string headwear;
};

// The sample channels: name and built-in picture.
struct SampleChannel {
    const char* name;
    int64_t theme;
};
// The length is kSampleChannels. If that constant grows without new rows here, the extra names are
// null, and a std::string cannot be built from them.
constexpr SampleChannel kChannels[kSampleChannels] = {{"周末去哪儿", 3}, {"深夜食堂", 7}, {"电影放映厅", 12}};

struct Post {
    std::string id;
    // An index into the authors list, used to keep accounts from liking or commenting on their own
    // posts.
    size_t author = 0;
    int64_t special = 0;
};

// A temporary folder for the sample devices' state files, removed when done.
class ScratchFolder {
public:
    ScratchFolder() {
        auto bytes = fnd::crypto::randomBytes(6).value_or(fnd::Data{});
        std::string name = "sample-content-";
        // Each byte gives one hex digit from its low four bits, so six bytes make a six-digit
        // ending.
        for (auto b : bytes) name += "0123456789abcdef"[b & 15];
        path_ = (fs::temp_directory_path() / name).string();
        fs::create_directories(path_);
        // The folder holds the clients' state files, so nobody but the owner gets access to it.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The form with an error_code does not throw, which matters in a destructor; a folder that
        // cannot be removed is simply left behind.
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

fnd::Error sampleError(const std::string& text) { return fnd::Error(1, "SampleContent", text); }

// A result can be not ok without carrying an error, and the message then says "refused".
fnd::MaybeError failed(const std::string& what, const backend::Result<bool>& r) {
    return sampleError(what + ": " + (r.error ? r.error->description : std::string("refused")));
}

// Photos are numbered from 1 with two digits, so 3 reads sample_photo_03.jpg. An unreadable photo
// gives nullopt, and callers carry on without it.
std::optional<fnd::Data> photoBytes(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "sample_photo_%02d.jpg", number);
    return fnd::paths::readFile(fnd::paths::join(fnd::paths::join(fnd::paths::resourceDir(), "photos"), name));
}

// A square avatar of 180 pixels cut from a sample photo.
std::optional<fnd::Data> avatarBytes(int number) {
    // Each step that can fail ends in nullopt, and the account is then made without an avatar.
    auto bytes = photoBytes(number);
    if (!bytes) return std::nullopt;
    auto image = ui::Image::fromData(*bytes);
    if (!image) return std::nullopt;
    auto square = image->scaledToFill(ui::Size{kAvatarPixels, kAvatarPixels});
    return square ? square->jpegData(0.8) : std::nullopt;
}

fnd::Value pointerTo(const BackendObjectPtr& object) { return fnd::Value(object); }

// Four bytes give eight hex digits, the high half of each byte first: 0xa7 becomes a7. These do
// not come from the seeded generator, so a second run with the same seed does not ask for the
// usernames of the first.
std::string uniqueSuffix() {
    auto bytes = fnd::crypto::randomBytes(4).value_or(fnd::Data{});
    std::string s;
    for (auto b : bytes) {
        s += "0123456789abcdef"[b >> 4];
        s += "0123456789abcdef"[b & 15];
    }
    return s;
}

}  // namespace

fnd::MaybeError makeSampleContent(const std::shared_ptr<backend::Service>& service, int users, std::ostream& out,
                                  SampleContentReport* report, unsigned seed) {
    if (!service) return sampleError("no service");
    if (users < 1 || users > kMaxSampleUsers)
        return sampleError("the number of users must be 1 to " + std::to_string(kMaxSampleUsers));
    // Counts are gathered here and handed to report only at the very end, so a run that fails
    // leaves the caller's report as it was.
    SampleContentReport done;
    // Each draw moves this generator on, so a pick or chance added or moved changes the later
    // choices for the same seed.
    std::mt19937 random(seed);
    // Answers an index from 0 to n - 1, so n must not be 0. Where numbering starts at 1, as for
    // cards and photos, the callers add 1.
    auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };

    // Declared ahead of the authors and so destroyed after them: the folder goes only once the
    // clients kept in that list have been released.
    ScratchFolder scratch;
    auto transport = std::make_shared<backend::InProcessTransport>(service);
    std::vector<Author> authors;
    std::vector<Post> posts;

    // 1. Accounts, through sign-up, each with its card, avatar and skill-property record.
    for (int i = 0; i < users; ++i) {
        Author a;
        // A state file of its own for each client keeps the accounts' sessions apart.
        a.client = backend::Client::make(transport, scratch.path() + "/device-" + std::to_string(i) + ".json");
        a.nickname = std::string(sample::kNicknames[static_cast<size_t>(i) % sample::kNicknames.size()]);
        // Names are reused once the list runs out, with the account's number added. If there were
        // 10 names, account 12 would get the third name followed by 12.
        if (i >= static_cast<int>(sample::kNicknames.size())) a.nickname += std::to_string(i);
        a.city = sample::kCities[pick(sample::kCities.size())];
        a.gender = i % 2;
        a.cardNo = static_cast<int64_t>(pick(sample::kCardCount)) + 1;
        // pick(9000) gives 0 to 8999, so the card number has four digits, from 1000 to 9999.
        a.cardNumber = std::to_string(1000 + pick(9000));
        if (chance(0.6)) a.title = sample::kTitles[pick(sample::kTitles.size())];
        if (chance(0.5)) a.headwear = sample::kHeadwear[pick(sample::kHeadwear.size())];

        a.user = backend::BackendUser::user(a.client);
        a.user->setUsername("sample-" + uniqueSuffix());
        a.user->setPassword("sample-" + uniqueSuffix() + uniqueSuffix());
        a.user->set("nickname", a.nickname);
        a.user->set("gender", a.gender);
        a.user->set("locationStr", a.city);
        a.user->set("cardNo", a.cardNo);
        a.user->set("cardNumber", a.cardNumber);
        // Everything set so far goes with the sign-up. The avatar and skillProperty are set after
        // it and need the second save of the user below.
        if (auto r = a.user->signUp(); !r.ok()) return failed("sign-up", r);
        if (auto avatar = avatarBytes(static_cast<int>(pick(sample::kPhotoCount)) + 1)) {
            auto file = backend::BackendFile::fileWithName("avatar.jpg", std::move(*avatar), a.client);
            if (auto r = file->save(); !r.ok()) return failed("avatar upload", r);
            a.user->set("avatar", fnd::Value(std::static_pointer_cast<fnd::Object>(file)));
        }
        auto property = BackendObject::create("TQSkillProperty", a.client);
        if (!a.title.empty()) {
            property->set("userTitle", a.title);
            property->set("userTitleEndDate", std::string(kFarFuture));
        }
        if (!a.headwear.empty()) {
            property->set("avatarTag", a.headwear);
            property->set("avatarTagEndDate", std::string(kFarFuture));
        }
        // The property is saved before the user points to it, so the pointer leads to a stored
        // record.
        if (auto r = property->save(); !r.ok()) return failed("skill property", r);
        a.user->set("skillProperty", pointerTo(property));
        if (auto r = a.user->save(); !r.ok()) return failed("user", r);
        out << "user " << a.user->objectId() << " " << a.nickname << " (" << a.city << ")\n";
        done.userIds.push_back(a.user->objectId());
        authors.push_back(std::move(a));
    }

    // 1b. Channels of the first accounts, each followed by its creator.
    std::vector<BackendObjectPtr> channels;
    // With fewer accounts than sample channels only as many channels are made: two users give two.
    // Channel i belongs to author i, and stage 2 relies on this.
    for (size_t i = 0; i < authors.size() && i < static_cast<size_t>(kSampleChannels); ++i) {
        Author& a = authors[i];
        auto channel = BackendObject::create("TQChannel", a.client);
        channel->set("channelName", std::string(kChannels[i].name));
        channel->set("creator", pointerTo(a.user));
        channel->set("creatorNickname", a.nickname);
        channel->set("creatorCardNo", a.cardNo);
        channel->set("creatorCardNumber", a.cardNumber);
        channel->set("isSpecial", int64_t{0});
        channel->set("channelContentSum", int64_t{0});
        channel->set("channelThemeNo", kChannels[i].theme);
        if (auto r = channel->save(); !r.ok()) return failed("channel", r);
        // This only sets the field; it is stored by the save of the user at the end of that
        // account's turn in stage 2.
        a.user->set("followChannels", fnd::Array{pointerTo(channel)});
        out << "channel " << channel->objectId() << " " << kChannels[i].name << " by " << a.nickname << "\n";
        channels.push_back(channel);
        ++done.channels;
    }

    // 2. Activities in both appearances, with a theme picture or a sample photo.
    for (size_t i = 0; i < authors.size(); ++i) {
        Author& a = authors[i];
        fnd::Array list;
        for (int k = 0; k < kActivitiesPerSampleUser; ++k) {
            auto activity = BackendObject::create("TQActivity", a.client);
            // The two appearances alternate and start differently from one account to the next:
            // account 0 gets 0, 1, 0 and so on, account 1 gets 1, 0, 1.
            const int64_t special = (static_cast<int>(i) + k) % 2;
            int64_t imageType = static_cast<int64_t>(pick(sample::kThemeCount)) + 1;
            // An account's first activity asks for a photo each time, the later ones in about
            // three of ten cases. If the photo cannot be read, the theme picture chosen above
            // stays.
            if (k == 0 || chance(0.3)) {
                auto bytes = photoBytes(static_cast<int>(pick(sample::kPhotoCount)) + 1);
                if (bytes) {
                    auto file = backend::BackendFile::fileWithName("activityPhoto.jpg", std::move(*bytes), a.client);
                    if (auto r = file->save(); !r.ok()) return failed("photo upload", r);
                    activity->set("activityPhoto", fnd::Value(std::static_pointer_cast<fnd::Object>(file)));
                    // 0 marks an uploaded photo; theme pictures are numbered from 1.
                    imageType = 0;
                }
            }
            activity->set("creator", pointerTo(a.user));
            activity->set("activityContent", std::string(sample::kPosts[pick(sample::kPosts.size())]));
            activity->set("isDel", int64_t{0});
            activity->set("isReport", int64_t{0});
            // Stage 3 appends to these empty lists and raises the counters that start at zero
            // below.
            activity->set("likes", fnd::Array{});
            activity->set("comments", fnd::Array{});
            activity->set("imageType", imageType);
            activity->set("isSpecial", special);
            activity->set("creatorCardNo", a.cardNo);
            activity->set("creatorCardNumber", a.cardNumber);
            if (!a.title.empty()) activity->set("creatorTitle", a.title);
            if (!a.headwear.empty()) activity->set("creatorAvatarTag", a.headwear);
            activity->set("creatorGender", a.gender);
            activity->set("creatorLocation", a.city);
            activity->set("creatorNickname", a.nickname);
            activity->set("commentNum", int64_t{0});
            activity->set("likeNum", int64_t{0});
            activity->set("hotNum", int64_t{0});
            // The second activity of an account that has a channel goes into that channel, so the
            // loop has to make at least two per account for the channels to get posts.
            const bool intoChannel = k == 1 && i < channels.size();
            if (intoChannel) activity->set("channel", pointerTo(channels[i]));
            if (auto r = activity->save(); !r.ok()) return failed("activity", r);
            if (intoChannel) {
                // The channel's count goes up only after the activity is saved, so it does not
                // include one that failed.
                channels[i]->incrementKey("channelContentSum");
                if (auto r = channels[i]->save(); !r.ok()) return failed("channel count", r);
            }
            list.emplace_back(pointerTo(activity));
            posts.push_back(Post{activity->objectId(), i, special});
            out << "activity " << activity->objectId() << " by " << a.nickname << (special ? " (变身)" : "") << "\n";
            ++done.activities;
        }
        a.user->set("activityArray", std::move(list));
        if (auto r = a.user->save(); !r.ok()) return failed("user's activities", r);
    }

    // 3. Likes and comments from the other accounts.
    for (const Post& post : posts) {
        for (size_t j = 0; j < authors.size(); ++j) {
            if (j == post.author) continue;
            Author& fan = authors[j];
            // Likes and comments are drawn separately, so one account may do both, either or
            // neither. With 10 users a post has 9 possible fans and gets about 3 likes and 2
            // comments on average.
            if (chance(0.35)) {
                // The activity is addressed by its id through the fan's client, so the change is
                // made by the fan and not by the post's author.
                auto activity = BackendObject::withoutData("TQActivity", post.id, fan.client);
                activity->addUniqueObject(pointerTo(fan.user), "likes");
                activity->incrementKey("likeNum");
                // hotNum goes up for likes and comments alike: 3 likes and 2 comments leave
                // likeNum at 3, commentNum at 2 and hotNum at 5.
                activity->incrementKey("hotNum");
                if (auto r = activity->save(); !r.ok()) return failed("like", r);
                ++done.likes;
            }
            if (chance(0.2)) {
                auto comment = BackendObject::create("TQComment", fan.client);
                comment->set("activity", pointerTo(BackendObject::withoutData("TQActivity", post.id, fan.client)));
                comment->set("commentCreator", pointerTo(fan.user));
                comment->set("commentCreatorName", fan.nickname);
                comment->set("commentContent", std::string(sample::kComments[pick(sample::kComments.size())]));
                comment->set("commentCardNo", fan.cardNo);
                comment->set("commentCardNumber", fan.cardNumber);
                if (!fan.title.empty()) comment->set("commentTitle", fan.title);
                comment->set("commentLocation", fan.city);
                comment->set("commentGender", fan.gender);
                comment->set("isDel", int64_t{0});
                // The comment takes over the appearance of the post it answers, not one of its
                // own.
                comment->set("isSpecial", post.special);
                if (auto r = comment->save(); !r.ok()) return failed("comment", r);
                auto activity = BackendObject::withoutData("TQActivity", post.id, fan.client);
                // The comment has been saved by now, so the activity's list receives a pointer to
                // a stored record.
                activity->addObject(pointerTo(comment), "comments");
                activity->incrementKey("commentNum");
                activity->incrementKey("hotNum");
                if (auto r = activity->save(); !r.ok()) return failed("comment count", r);
                ++done.comments;
            }
        }
    }
    // 4. The operator ranks the first two channels with a sample photo and recommends the others.
    for (size_t i = 0; i < channels.size(); ++i) {
        // From here on requests go to the service as the operator, with the same records.save and
        // files.upload that addChannelEntry uses.
        backend::Json changes{{"channelId", backend::Json{{"__type", "Pointer"}, {"className", "TQChannel"},
                                                          {"objectId", channels[i]->objectId()}}}};
        std::string className = "ZTQChannelRecommend";
        if (i < 2) {
            className = "ZTQChannelRank";
            // The first two channels get the indexes 0 and 1 and the photos 1 and 2. A photo that
            // cannot be read leaves the rank without a picture.
            changes["rankIndex"] = static_cast<int64_t>(i);
            if (auto bytes = photoBytes(static_cast<int>(i) + 1)) {
                auto upload = service->handleAsOperator(
                    "files.upload", backend::Json{{"name", "rank.jpg"}, {"data", fnd::base64::encode(*bytes)}});
                if (!upload.ok()) return sampleError("rank picture upload failed");
                changes["rankImage"] = upload.body;
            }
        }
        auto saved = service->handleAsOperator("records.save", backend::Json{{"className", className}, {"changes", changes}});
        if (!saved.ok()) return sampleError(className + " failed");
        out << (i < 2 ? "rank " : "recommendation ") << channels[i]->objectId() << "\n";
    }
    // The sessions are closed while the transport and the state files still exist; both go when
    // the function returns.
    for (auto& a : authors) backend::BackendUser::logOut(a.client);
    done.users = static_cast<int>(authors.size());
    out << "sample content: " << done.users << " users, " << done.activities << " activities, " << done.likes
        << " likes, " << done.comments << " comments, " << done.channels << " channels\n";
    if (report) *report = std::move(done);
    return std::nullopt;
}

}  // namespace backendcli
