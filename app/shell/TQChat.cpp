/*
 * Opens the conversation between the signed-in user and the partner of an activity.
 * chatDicInitToUser turns the activity into a dictionary, which lookUp hands to CDIM with the
 * partner's id; the conversation that comes back is set on the screen loaded from the chat
 * storyboard. When the fetch fails, lookUpFailed opens the client again and returns to lookUp
 * until the retries run out. goToChatView wraps all this with an overlay and either presents the
 * chat or only lists its room.
 */
#include "app/shell/TQChat.h"

#include "app/model/TQCustomUser.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDStorage.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TextCleaning.h"
#include "app/shell/TQConversationScreen.h"
#include "app/shell/TQErrorText.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/controller/Storyboard.h"

namespace {

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// Empty means that nobody is signed in; lookUpFailed relies on this to give up.
std::string signedInUserId() {
    auto user = backend::BackendUser::currentUser();
    return user ? user->objectId() : std::string();
}

}  // namespace

std::shared_ptr<TQChat> TQChat::initWithActivity(std::shared_ptr<TQActivity> activity) {
    return initWithActivity(std::move(activity), nullptr);
}

std::shared_ptr<TQChat> TQChat::initWithActivity(std::shared_ptr<TQActivity> activity,
                                                 std::shared_ptr<backend::BackendUser> toUser) {
    auto chat = std::make_shared<TQChat>();
    chat->sourceActivity_ = std::move(activity);
    chat->chatDicInitToUser(std::move(toUser));
    return chat;
}

void TQChat::chatDicInitToUser(std::shared_ptr<backend::BackendUser> user) {
    auto activity = sourceActivity_;
    auto author = activity ? activity->creator() : nullptr;
    // An explicit user wins over the activity's author. With neither, the partner stays null and
    // lookUp answers with an error unless toChatUserId_ is set.
    toChatUser_ = user ? user : author;
    if (!activity) {
        convDic_.reset();
        return;
    }
    fnd::Dictionary dic;
    dic.set("type", fnd::Value(int64_t(0)));
    // Only 0 and 1 go out: any other appearance code shows the author shapeshifted, as the feed does.
    const bool shapeshifted = activity->isSpecial() != 0;
    dic.set("special", fnd::Value(int64_t(shapeshifted ? 1 : 0)));
    dic.set("aId", fnd::Value(activity->objectId()));
    // A non-zero type names a theme picture, so 3 gives "theme_dynamic_3.jpg". Zero uses the
    // photo's address, or an empty string without a photo, so the key is present either way.
    if (activity->imageType() != 0) {
        dic.set("aImage", fnd::Value("theme_dynamic_" + std::to_string(activity->imageType()) + ".jpg"));
    } else {
        auto photo = activity->activityPhoto();
        dic.set("aImage", fnd::Value(photo ? photo->url() : std::string()));
    }
    // Unlike the image, the content key is left out altogether when there is no text.
    if (present(activity->activityContent()))
        dic.set("aContent", fnd::Value(tq::firstCharacters(*activity->activityContent(), kMaxContentCharacters)));
    // Name and picture come from the view model here, not from the author's user object, so they
    // match what the model presents for the activity.
    if (shapeshifted) {
        auto model = TQActivityViewModel::initWithModel(activity);
        dic.set("aName", fnd::Value(model.nickname().value_or("")));
        dic.set("avatarStr", fnd::Value(model.avatarImageUrl().value_or("")));
        std::string authorId = author ? author->objectId() : std::string();
        dic.set("creatorId", fnd::Value(authorId));
        // The order is activity, signed-in user, partner. If U1 opens activity A by U2 with no
        // explicit user, the list is A, U1, U2; if U2 opens it towards U1, it is A, U2, U1.
        fnd::Array ids{fnd::Value(activity->objectId()), fnd::Value(signedInUserId()),
                       fnd::Value(user ? user->objectId() : authorId)};
        dic.set("specialConvId", fnd::Value(std::move(ids)));
        if (present(activity->creatorTitle())) dic.set("aTitle", fnd::Value(*activity->creatorTitle()));
        if (present(activity->creatorLocation())) dic.set("aLocation", fnd::Value(*activity->creatorLocation()));
    }
    convDic_ = std::move(dic);
}

void TQChat::chatVCInitWithBlock(ChatBlock block) {
    // The block runs once: wrap it so that every path hands over exactly one call.
    auto once = std::make_shared<ChatBlock>(std::move(block));
    lookUp(kLookupRetries, [once](std::shared_ptr<ui::NavigationController> nav, fnd::MaybeError error) {
        if (!*once) return;
        // Moved out and emptied before the call, so even a second answer arriving from inside fn
        // finds nothing to run.
        auto fn = std::move(*once);
        *once = nullptr;
        fn(std::move(nav), std::move(error));
    });
}

void TQChat::lookUp(int retriesLeft, ChatBlock block) {
    // toChatUserId_ takes precedence whenever it is set, even over a known user object.
    std::string partner = toChatUserId_ ? *toChatUserId_ : (toChatUser_ ? toChatUser_->objectId() : std::string());
    // The strong pointer keeps the chat alive until the answer arrives, even if the caller drops
    // its own.
    auto self = shared_from_this();
    if (partner.empty()) {
        // Posted to the queue so that the block does not run inside the caller's own call.
        fnd::DispatchQueue::main()->async([block] {
            block(nullptr, fnd::Error(1, "TQChat", "no chat partner"));
        });
        return;
    }
    CDIM::sharedInstance()->fetchConvWithOtherId(
        partner, convDic_, [self, retriesLeft, block](CDIM::ConvPtr conv, fnd::MaybeError error) {
            // A missing conversation without an error is a failure too, and gets a substitute
            // error so that the retry path has something to report.
            if (error || !conv) {
                self->lookUpFailed(retriesLeft, error.value_or(fnd::Error(1, "TQChat", "no conversation")), block);
                return;
            }
            auto board = ui::Storyboard::named(kStoryboard);
            ui::Loaded<ui::ViewController> initial;
            if (board.value) initial = board.value->instantiateInitialViewController();
            auto nav = std::dynamic_pointer_cast<ui::NavigationController>(initial.value);
            // Reported without a retry: opening the client again would not change what the
            // storyboard holds.
            if (!nav) {
                block(nullptr, board.error ? board.error : fnd::Error(1, "TQChat", "the chat storyboard has no navigation controller"));
                return;
            }
            // The conversation is set before the controller is handed over; a top screen of
            // another type is left as it is.
            if (auto screen = std::dynamic_pointer_cast<TQConversationScreen>(nav->topViewController())) screen->setConv(conv);
            saveUserConv(conv->conversationId());
            // Must be stored before the block runs, because goToChatView reads it there to insert
            // the room.
            self->conversationId_ = conv->conversationId();
            self->chatNaviController_ = nav;
            block(nav, std::nullopt);
        });
}

void TQChat::lookUpFailed(int retriesLeft, fnd::Error error, ChatBlock block) {
    std::string selfId = signedInUserId();
    // With 2 retries left at the start, the fetch runs at most 3 times. Without a signed-in user
    // there is no id to open the client with, so the fetch error is passed on.
    if (retriesLeft <= 0 || selfId.empty()) {
        block(nullptr, std::move(error));
        return;
    }
    auto self = shared_from_this();
    CDIM::sharedInstance()->openWithClientId(selfId, [self, retriesLeft, block](bool, fnd::MaybeError openError) {
        // A failed opening ends the attempt at once with its own error, whatever number of retries
        // is left.
        if (openError) {
            block(nullptr, std::move(openError));
            return;
        }
        self->lookUp(retriesLeft - 1, block);
    });
}

void TQChat::goToChatView(const std::shared_ptr<ui::ViewController>& controller) { goToChatView(controller, true); }

void TQChat::goToChatView(const std::shared_ptr<ui::ViewController>& controller, bool show) {
    // Without `show`, or without a controller, there is no overlay, and a failure then passes
    // silently.
    std::shared_ptr<ui::View> overlayOn = show && controller ? controller->view() : nullptr;
    if (overlayOn) kinds::ProgressHud::show(overlayOn, true);
    // If the controller is gone by the time the chat is ready, nothing is presented.
    std::weak_ptr<ui::ViewController> presenter = controller;
    auto self = shared_from_this();
    chatVCInitWithBlock([self, overlayOn, presenter, show](std::shared_ptr<ui::NavigationController> nav,
                                                           fnd::MaybeError error) {
        // Comes before the outcome is examined, so both success and failure take the overlay away.
        if (overlayOn) kinds::ProgressHud::hide(overlayOn, true);
        if (error || !nav) {
            if (overlayOn) showFailure(error.value_or(fnd::Error(1, "TQChat", "no chat")), overlayOn);
            return;
        }
        // A chat prepared without being shown (the welcome chat) is listed in the chat tab as
        // a shown one lists itself: as a room. The list rebuilds from the user's conversations
        // only while the device has no room at all, so a chat opened first elsewhere would
        // otherwise hide this one for good.
        if (!show) {
            CDStorage::sharedInstance()->insertRoomWithConvid(self->conversationId_);
            return;
        }
        if (auto from = presenter.lock()) from->presentViewController(nav, true);
    });
}

void TQChat::saveUserConv(const std::string& convid) {
    auto user = backend::BackendUser::currentUser();
    if (!user || convid.empty()) return;
    TQCustomUser fields(user);
    fnd::Array convs = fields.convArray();
    // An id already in the list ends the call with no save, so repeated opening adds no
    // duplicates.
    for (const auto& v : convs)
        if (v.isString() && v.asString() == convid) return;
    convs.push_back(fnd::Value(convid));
    // convs is a local copy, so the longer list has to be written back before the user is saved.
    fields.setConvArray(std::move(convs));
    user->saveInBackground();
}

void TQChat::deleteUserConv(const std::string& convid) {
    auto user = backend::BackendUser::currentUser();
    if (!user) return;
    TQCustomUser fields(user);
    // The list is rebuilt without the id: a, b, a without a leaves b. Every occurrence goes, while
    // the order of the rest and entries that are not strings are kept. The user is saved even if
    // nothing matched.
    fnd::Array kept;
    for (const auto& v : fields.convArray())
        if (!(v.isString() && v.asString() == convid)) kept.push_back(v);
    fields.setConvArray(std::move(kept));
    user->saveInBackground();
}

void TQChat::showFailure(const fnd::Error& error, const std::shared_ptr<ui::View>& view) {
    if (view) TQShareFunction::showHUDText(tq::errorText(error), view);
}
