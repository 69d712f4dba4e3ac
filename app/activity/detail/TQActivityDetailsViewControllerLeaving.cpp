// The more button (delete for the author, report reasons for others), the comment report and
// leaving the page.
#include "app/activity/detail/TQActivityDetailsViewController.h"

#include <algorithm>

#include "app/service/TQShareFunction.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/kinds/banner/BannerNotification.h"
#include "platform/kinds/hud/ProgressHud.h"

namespace {
// The five report reasons take indexes 0 to 4, so 5 is the cancel button. Change this number
// together with the list of reasons in deleteActivityAction.
constexpr long kReasonCancelIndex = 5;
}  // namespace

// The callback gets the banner as an argument. Capturing the shared pointer instead would let the
// banner keep itself alive through its own closure.
void TQActivityDetailsViewController::showBanner(int style, const std::string& title, const std::string& subtitle) {
    auto banner = std::make_shared<kinds::BannerNotification>(
        style, title, subtitle, 1.0, [](kinds::BannerNotification& b) {
            b.dismiss();
            b.removeFromSuperview();
        });
    view()->addSubview(banner);
    banner->setTitleFont(ui::Font::boldSystemFont(22));
    banner->setSubtitleFont(ui::Font::systemFont(16));
    banner->setPresentation(kinds::BannerNotification::Presentation::FromTop);
    banner->show();
}

void TQActivityDetailsViewController::deleteActivityAction(const std::shared_ptr<ui::Button>&) {
    // didDismissWithButtonIndex uses thisActivity_ without a null check and relies on this guard:
    // no sheet opens before the activity is there.
    if (!loaded_ || !thisActivity_) return;
    auto me = std::static_pointer_cast<ui::ActionSheetDelegate>(self());
    if (isAuthor()) {
        // The delete sheet and the report sheet share one member, so the dismissal handler needs
        // isAuthor() as well as the sheet's address to know which one was shown.
        activityReportActionSheet_ =
            std::make_shared<ui::ActionSheet>(std::nullopt, me, "取消", std::nullopt, std::vector<std::string>{"删除该动态"});
        activityReportActionSheet_->showInView(view());
        return;
    }
    if (thisActivity_->isReport() == 1) {
        showBanner(kinds::BannerNotification::Success, "NOTICE", "请勿重复举报");
        return;
    }
    activityReportActionSheet_ = std::make_shared<ui::ActionSheet>(
        std::nullopt, me, "取消", std::nullopt, std::vector<std::string>{"色情", "辱骂", "广告", "欺诈", "其他"});
    activityReportActionSheet_->showInView(view());
}

void TQActivityDetailsViewController::goReport(long row, ui::GestureRecognizerState state) {
    // A gesture passes through several states. Acting on Began alone opens one sheet per press.
    if (state != ui::GestureRecognizerState::Began) return;
    // The sheet answers later, so the row is kept here for didDismissWithButtonIndex to look the
    // comment up.
    selectedCommentIndex_ = row;
    commentReportActionSheet_ = std::make_shared<ui::ActionSheet>(
        std::nullopt, std::static_pointer_cast<ui::ActionSheetDelegate>(self()), "取消", std::nullopt,
        std::vector<std::string>{"举报"});
    commentReportActionSheet_->showInView(view());
}

void TQActivityDetailsViewController::didDismissWithButtonIndex(ui::ActionSheet& sheet, long buttonIndex) {
    if (&sheet == activityReportActionSheet_.get() && isAuthor()) {
        if (buttonIndex != 0) return;
        auto root = view();
        kinds::ProgressHud::show(root, true);
        // Deleting means saving a flag on the record, not removing it. If the save fails the flag
        // is set back to 0, so the object in memory does not pass for deleted.
        thisActivity_->setIsDel(1);
        auto saved = thisActivity_->save();
        if (saved.ok()) {
            showBanner(kinds::BannerNotification::Success, "NOTICE", "删除成功");
            // The page may be gone before the second is over, hence the weak pointer. The delay
            // leaves the success banner on screen for a moment before the page closes.
            std::weak_ptr<TQActivityDetailsViewController> weak = self();
            runAfterSecs(1, [weak] {
                if (auto s = weak.lock()) s->backActivityAfterDelete();
            });
        } else {
            thisActivity_->setIsDel(0);
            showBanner(kinds::BannerNotification::Failure, "NOTICE", "删除失败");
        }
        kinds::ProgressHud::hideAll(root, true);
        return;
    }
    if (&sheet == activityReportActionSheet_.get()) {
        if (buttonIndex < 0 || buttonIndex >= kReasonCancelIndex) return;
        // deleteActivityAction reads this mark and answers a further tap with a notice instead of
        // the reasons.
        thisActivity_->setIsReport(1);
        showBanner(kinds::BannerNotification::Success, "举报", "举报成功，24小时内我们进行处理");
        return;
    }
    if (&sheet == commentReportActionSheet_.get()) {
        if (buttonIndex != 0) return;
        // The row may no longer have a comment by the time the sheet closes; then nothing is
        // reported.
        auto comment = commentAtRow(selectedCommentIndex_);
        if (!comment) return;
        TQShareFunction::showHUDText(TQShareFunction::reportActionWithValue(comment->objectId(), 1), view());
    }
}

void TQActivityDetailsViewController::backActivityAfterDelete() {
    // Posting from the completion tells the listeners after the page has been dismissed.
    dismissViewControllerAnimated(true, [] {
        fnd::NotificationCenter::defaultCenter()->post(kDoubleClickNotification);
    });
}

void TQActivityDetailsViewController::backActivityDetails(const std::shared_ptr<ui::Button>&) {
    if (key_) key_->textView()->resignFirstResponder();
    auto root = view();
    kinds::ProgressHud::show(root, true);
    // Counted before the array is cleared, because the badge is lowered by this number afterwards.
    // With 3 rows a badge of 5 becomes 2, and a badge of 2 stops at 0.
    const auto n = static_cast<int64_t>(notificationArray_.size());
    if (n >= 1) {
        // The badge goes down only once the rows are gone; otherwise both stay for the next leaving.
        auto deleted = backend::BackendObject::deleteAll(notificationArray_);
        if (deleted.ok()) {
            notificationArray_.clear();
            if (auto installation = backend::PushInstallation::currentInstallation()) {
                installation->setBadge(std::max<int64_t>(0, installation->badge() - n));
                installation->save();
            }
        }
    }
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
    dismissViewControllerAnimated(true);
    kinds::ProgressHud::hideAll(root, true);
}
