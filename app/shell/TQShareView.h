#pragma once

#include <memory>
#include <string>

#include "platform/kinds/banner/BannerNotification.h"
#include "platform/kinds/progress/IndeterminateProgressBar.h"

// A progress bar to put on a screen, and the top banners shown over every screen.
class TQShareView {
public:
    static constexpr double kBannerDelay = 1.0;

    // The bar follows its parent's width and keeps its top edge.
    void progressViewInitWithFrame(ui::Rect frame, ui::Color tint);
    void showProgress(const std::shared_ptr<ui::View>& view);
    void hiddenProgress();
    const std::shared_ptr<kinds::IndeterminateProgressBar>& progressView() const { return progressView_; }

    // A banner on the application's window (above modal screens too), dismissed after a
    // second or when touched. Answers the banner (nothing without a window).
    static std::shared_ptr<kinds::BannerNotification> showNotificationViewWithTitle(const std::string& title,
                                                                                   const std::string& subtitle,
                                                                                   int style);

    // Declared for the banner's text and look; nothing reads them.
    std::string notificationTilte;
    std::string notificationSubtitle;
    int style = 0;

private:
    std::shared_ptr<kinds::IndeterminateProgressBar> progressView_;
};
