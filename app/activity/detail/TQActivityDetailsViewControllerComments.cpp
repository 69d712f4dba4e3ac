// Comments, replies, likes, chats, the channel tag and the photo zoom of the activity page.
#include "app/activity/detail/TQActivityDetailsViewController.h"

#include "app/activity/TQChannelDetailsScreen.h"
#include "app/service/TQPushActivityNotification.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TextCleaning.h"
#include "app/shell/SJAvatarBrowser.h"
#include "app/shell/TQChat.h"
#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/touch/Touch.h"

namespace {
constexpr const char* kCommentFailedText = "评论失败";
constexpr const char* kNoValidTextText = "请输入有效字符";
constexpr const char* kChatSelfText = "无法与自己私聊";
constexpr const char* kBlacklistedText = "该用户已被你加入黑名单，无法私聊";
}  // namespace

// Opens the one comment bar or brings it back. It is created 44 high along the page's bottom edge
// and kept in `key_`; keyboardShow then lifts it above the keyboard.
void TQActivityDetailsViewController::showCommentBar(std::optional<std::string> placeholder) {
    auto root = view();
    if (!key_) {
        key_ = YcKeyBoardView::initWithFrame(
            ui::Rect(0, root->bounds().height() - 44, root->bounds().width(), 44));
    }
    // A bar opened again is a fresh start: hiding it without sending clears it.
    keepTextOnHide_ = false;
    key_->setDelegate(std::static_pointer_cast<YcKeyBoardViewDelegate>(self()));
    key_->setPlaceholdString(placeholder.value_or(""));
    key_->textView()->setReturnKeyType(ui::ReturnKeyType::Send);
    // The test avoids adding a bar that is already up, for example when a reply is chosen while
    // the keyboard shows. Attaching comes before focus, so the text view is on the page when it
    // asks for the keyboard.
    if (!key_->superview()) root->addSubview(key_);
    key_->textView()->becomeFirstResponder();
}

void TQActivityDetailsViewController::setCommentBarText(const std::string& text) {
    if (!key_) return;
    key_->textView()->setText(text);
    // The change handler is called by hand, so the bar responds to text set from code as it does
    // to typing.
    key_->textViewDidChange(*key_->textView());
}

void TQActivityDetailsViewController::commentActivity(const std::shared_ptr<ui::Button>&) {
    if (!loaded_) return;
    showCommentBar(std::nullopt);
    // Drops the target of an earlier reply. Without this, opening a reply, dismissing it and then
    // commenting on the activity would still address the person from the reply.
    commentToUser_ = nullptr;
    commentToUserName_ = std::nullopt;
}

void TQActivityDetailsViewController::goReplay(const std::shared_ptr<ui::Button>& sender) {
    if (!sender) return;
    // Row buttons carry their row as tag 100 + row, so tag 103 gives row 3. goChatView decodes it
    // the same way, and the code that sets the tags has to keep to it.
    const long row = sender->tag() - 100;
    auto comment = commentAtRow(row);
    if (!comment) return;
    auto name = commentViewModels_[static_cast<size_t>(row)].commentNickname();
    commentToUser_ = comment->commentCreator();
    commentToUserName_ = name;
    // A comment without a nickname still opens the bar, with the placeholder "回复...".
    showCommentBar("回复" + name.value_or("") + "...");
}

// Sends the typed text, whatever its name suggests: it cleans the text, puts the keyboard down and
// hands the text to the network action. The answer either restores the text or adds the new row.
void TQActivityDetailsViewController::keyBoardViewHide(YcKeyBoardView&, const std::shared_ptr<ui::TextView>& textView) {
    if (!thisActivity_ || !textView) return;
    const std::string text = textView->text();
    // What is sent: no control characters (drawn as boxes), no blank ends.
    const auto cleaned = tq::cleanedText(text, tq::LineBreaks::Keep);
    if (!cleaned) {
        returnKeyNoticeAction();
        return;
    }
    // The keyboard going down must not clear the text before the answer says it went through.
    keepTextOnHide_ = true;
    textView->resignFirstResponder();
    auto root = view();
    shareView_->showProgress(root);
    std::weak_ptr<TQActivityDetailsViewController> weak = self();
    // Copied because `commentToUser_` may change before the answer comes, if the user opens the
    // bar for another comment. The push has to go to the person this comment was addressed to.
    auto toUser = commentToUser_;
    networkAction()->commentToUser(
        commentToUser_, commentToUserName_, thisActivity_, *cleaned,
        [weak, text, sent = *cleaned, toUser](std::shared_ptr<TQComment> comment, fnd::MaybeError error) {
            auto s = weak.lock();
            if (!s) return;
            s->shareView_->hiddenProgress();
            // An answer without a comment object counts as a failure even when no error is given,
            // since there would be nothing to add to the list.
            if (error || !comment) {
                // Keep what was typed for a resend, whether the keyboard went down before or after.
                s->setCommentBarText(text);
                s->showHUDText(kCommentFailedText);
                return;
            }
            s->keepTextOnHide_ = false;
            // Needed here as well as in keyboardHide: if the keyboard finished going down before
            // the answer, the flag was still set then and the sent text was left in the bar.
            s->setCommentBarText("");
            auto push = TQPushActivityNotification::initWithActivity(s->thisActivity_);
            // The push carries the cleaned text, the same as the request, whereas the failure
            // branch puts back `text` exactly as typed.
            push.setUserComment(sent);
            push.setCommentToUser(toUser);
            push.pushNotificationByType(1, 0);
            s->buildToolBar();
            s->showConfirmedCounts();
            s->shownComments_.push_back(comment);
            s->commentViewModels_.push_back(TQActivityCommentViewModel::initWithData(comment));
            s->noticeImageView_->setHidden(!s->commentViewModels_.empty());
            // Both vectors have grown by now, and the reload has to come before the scroll so that
            // the table knows the new row. With 4 comments before, the size is 5 and the scroll
            // goes to row 4.
            s->tableView_->reloadData();
            // The new comment is the last row: the list shows it, not a row above the fold.
            s->tableView_->scrollToRowAtIndexPath(
                ui::IndexPath{0, static_cast<long>(s->commentViewModels_.size()) - 1}, ui::TableViewScrollPosition::Bottom,
                true);
        });
}

// Touches in the bar itself (its text view passes them on) keep it.
void TQActivityDetailsViewController::resignCommentBar(const ui::TouchList& touches) {
    // A tap passes here twice, once when it begins and once when it ends. If the first call put
    // the keyboard down, the second finds the text view without focus and stops.
    if (!key_ || key_->isExclusiveTouch() || !key_->textView()->isFirstResponder()) return;
    for (const auto& touch : touches) {
        // A null touch, or one without a view, counts as outside the bar. With several touches, a
        // single one inside the bar is enough to keep the keyboard.
        auto touched = touch ? touch->view() : nullptr;
        if (touched && touched->isDescendantOfView(key_)) return;
    }
    key_->textView()->resignFirstResponder();
}

// Touches the page's subviews do not take (the header, the empty parts of the bars) reach the
// page; they put the comment keyboard away.
void TQActivityDetailsViewController::touchesBegan(const ui::TouchList& touches, const ui::Event& event) {
    resignCommentBar(touches);
    TQBaseVC::touchesBegan(touches, event);
}

void TQActivityDetailsViewController::touchesEnded(const ui::TouchList& touches, const ui::Event& event) {
    resignCommentBar(touches);
    TQBaseVC::touchesEnded(touches, event);
}

void TQActivityDetailsViewController::returnKeyNoticeAction() {
    TQShareFunction::showHUDText(kNoValidTextText, view());
}

void TQActivityDetailsViewController::keyboardShow(const fnd::Notification& n) {
    auto root = view();
    // The header makes room for the comments: the list's scroll folds it, and a list too short
    // to scroll folds it as an empty one does.
    const bool scrolls = tableView_->maximumContentOffset().y > tableView_->contentOffset().y;
    // `scrolls` measures the distance left, not the list's length: a long list already at its end
    // has none and takes the else branch too.
    if (!commentViewModels_.empty() && scrolls)
        tableView_->scrollRectToVisible(ui::Rect(0, 132, root->bounds().width(), root->bounds().height()), true);
    else
        animateTopTo(kCollapsed);
    if (!key_) return;
    double duration = ui::Keyboard::kAnimationDuration;
    if (const fnd::Value* d = n.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey)) duration = d->asDouble();
    // Stays 0 if the notification brings no end frame, which leaves the bar at the page's bottom
    // edge.
    double height = 0;
    if (const fnd::Value* e = n.userInfo.find(ui::Keyboard::kFrameEndUserInfoKey)) height = ui::rectFromValue(*e).size.height;
    auto bar = key_;
    // Puts the bar's lower edge on the keyboard's upper edge. With a page 667 high, a bar of 44
    // and a keyboard of 216, y is 667 - 44 - 216 = 407.
    const double y = root->bounds().height() - bar->frame().size.height - height;
    ui::View::animate(duration, [bar, y] {
        auto f = bar->frame();
        bar->setFrame(ui::Rect(f.origin.x, y, f.size.width, f.size.height));
    });
}

void TQActivityDetailsViewController::keyboardHide(const fnd::Notification& n) {
    if (!key_) return;
    double duration = ui::Keyboard::kAnimationDuration;
    if (const fnd::Value* d = n.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey)) duration = d->asDouble();
    auto bar = key_;
    const double y = view()->bounds().height() - bar->frame().size.height;
    // The page is held weakly but the bar strongly, so the bar is still removed if the page goes
    // away during the animation; only the clearing of the text needs the page.
    std::weak_ptr<TQActivityDetailsViewController> weak = self();
    ui::View::animate(duration, [bar, y] {
        auto f = bar->frame();
        bar->setFrame(ui::Rect(f.origin.x, y, f.size.width, f.size.height));
    }, [weak, bar](bool) {
        auto s = weak.lock();
        if (s && !s->keepTextOnHide_) s->setCommentBarText("");
        bar->removeFromSuperview();
    });
}

void TQActivityDetailsViewController::likeActivity(const std::shared_ptr<ui::Button>&) {
    if (!loaded_ || !thisActivity_) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto me = backend::BackendUser::currentUser();
    // Worked out before the request, because it decides whether this tap adds a like or takes one
    // back, and the answer may come with the list already changed. Only a new like sends a push.
    bool wasLiker = false;
    for (const auto& like : thisActivity_->likes()) {
        auto user = like.as<backend::BackendObject>();
        // Compares ids, not pointers, since the same user can be present as two separate objects.
        // With nobody signed in there is no match and `wasLiker` stays false.
        if (me && user && user->objectId() == me->objectId()) wasLiker = true;
    }
    std::weak_ptr<TQActivityDetailsViewController> weak = self();
    auto activity = thisActivity_;
    networkAction()->likeOrNoOfActivity(activity, [weak, activity, wasLiker](bool ok, fnd::MaybeError error) {
        auto s = weak.lock();
        if (!s) return;
        kinds::ProgressHud::hideAll(s->view(), true);
        // After a failure neither the tool bar nor the details line is redrawn, so both keep the
        // counts from before the tap.
        if (!ok || error) return;
        s->buildToolBar();
        s->showConfirmedCounts();
        if (!wasLiker) TQPushActivityNotification::initWithActivity(activity).pushNotificationByType(0, 0);
    });
}

void TQActivityDetailsViewController::chaActivity(const std::shared_ptr<ui::Button>&) {
    if (!loaded_ || !thisActivity_) return;
    // Tested before the progress HUD goes up, so this return has nothing to hide. The blacklist
    // return further down comes after it and has to hide the HUD itself.
    if (isAuthor()) {
        showHUDText(kChatSelfText);
        return;
    }
    auto root = view();
    kinds::ProgressHud::show(root, true);
    if (TQShareFunction::isInBlacklist(TQActivityViewModel::shownName(*thisActivity_).value_or(""))) {
        kinds::ProgressHud::hideAll(root, true);
        showHUDText(kBlacklistedText);
        return;
    }
    TQChat::initWithActivity(thisActivity_)->goToChatView(self());
    kinds::ProgressHud::hideAll(root, true);
}

void TQActivityDetailsViewController::goChatView(const std::shared_ptr<ui::Button>& sender) {
    if (!sender) return;
    auto comment = commentAtRow(sender->tag() - 100);
    if (!comment) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    if (TQShareFunction::isInBlacklist(TQActivityCommentViewModel::shownName(*comment).value_or(""))) {
        kinds::ProgressHud::hideAll(root, true);
        showHUDText(kBlacklistedText);
        return;
    }
    // The chat partner is the comment's creator, passed explicitly; chaActivity passes the
    // activity alone.
    TQChat::initWithActivity(thisActivity_, comment->commentCreator())->goToChatView(self());
    kinds::ProgressHud::hideAll(root, true);
}

void TQActivityDetailsViewController::goToChannel() {
    if (!thisActivity_) return;
    // The factory may give no page, and then nothing is presented. Going through the screen
    // interface keeps this page independent of the concrete channel page class.
    if (auto page = TQChannelDetailsScreen::make(thisActivity_->channel())) presentViewController(page, false);
}

// Hands over the image view itself rather than just its picture.
void TQActivityDetailsViewController::tapActivityImageAction() { SJAvatarBrowser::showImage(activityImageView_); }
