/*
 * Keeps one progress bar per instance, which must be made before it can be shown and can be shown
 * again after hiding. The banners are separate: they need no instance and go straight onto the
 * application's window.
 */
#include "app/shell/TQShareView.h"

#include "platform/ui/app/Application.h"
#include "platform/ui/view/Window.h"

void TQShareView::progressViewInitWithFrame(ui::Rect frame, ui::Color tint) {
    progressView_ = std::make_shared<kinds::IndeterminateProgressBar>(frame);
    progressView_->setProgressTintColor(tint);
    progressView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
}

// Without a bar or a view this does nothing, so a call before progressViewInitWithFrame is
// harmless but shows nothing.
void TQShareView::showProgress(const std::shared_ptr<ui::View>& view) {
    if (!progressView_ || !view) return;
    view->addSubview(progressView_);
    progressView_->startAnimating();
}

void TQShareView::hiddenProgress() {
    if (!progressView_) return;
    progressView_->stopAnimating();
    // Only the view lets go of the bar here; progressView_ still holds it for the next
    // showProgress.
    progressView_->removeFromSuperview();
}

std::shared_ptr<kinds::BannerNotification> TQShareView::showNotificationViewWithTitle(const std::string& title,
                                                                                     const std::string& subtitle,
                                                                                     int style) {
    auto delegate = ui::Application::shared()->delegate();
    // Either the delegate or its window may be missing; callers must then expect null instead of a
    // banner.
    auto window = delegate ? delegate->window() : nullptr;
    if (!window) return nullptr;
    // The handler holds the banner only weakly: the window keeps it while it is up.
    auto banner = std::make_shared<kinds::BannerNotification>(
        kinds::BannerNotification::Notice, title, subtitle, kBannerDelay, [](kinds::BannerNotification& b) {
            b.dismiss();
            b.removeFromSuperview();
        });
    window->addSubview(banner);
    banner->setTitleFont(ui::Font::boldSystemFont(22));
    banner->setSubtitleFont(ui::Font::systemFont(16));
    banner->setPresentation(kinds::BannerNotification::Presentation::FromTop);
    banner->show();
    banner->setStyle(style, true);
    return banner;
}
