#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/text/Font.h"
#include "platform/ui/view/View.h"

namespace ui {
class Label;
}

namespace kinds {

// A banner across the top (or bottom) of a view with a title and a subtitle. Styles:
// 0 notice (slate blue), 1 failure (red), 2 success (green), 3 remote notice (orange).
// It slides in when shown, slides out after the dismissal delay (0 = stays) or when
// dismissed, and leaves its superview once out. A touch runs the touch handler.
class BannerNotification : public ui::View {
public:
    enum Style : int { Notice = 0, Failure = 1, Success = 2, RemoteNotice = 3 };
    enum class Presentation { FromTop, FromBottom };
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kStyleDuration = 0.25;
    using TouchHandler = std::function<void(BannerNotification&)>;

    BannerNotification(int style, std::string title, std::string subtitle, double dismissalDelay = 0,
                       TouchHandler touchHandler = nullptr);
    ~BannerNotification() override;

    static ui::Color colorForStyle(int style);

    int style() const { return style_; }
    // The colour changes over kStyleDuration when animated.
    void setStyle(int style, bool animated = false);
    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    void setTitleFont(ui::Font f);
    void setSubtitleFont(ui::Font f);
    const ui::Font& titleFont() const { return titleFont_; }
    const ui::Font& subtitleFont() const { return subtitleFont_; }
    double dismissalDelay() const { return delay_; }
    void setTouchHandler(TouchHandler h) { touchHandler_ = std::move(h); }

    Presentation presentation() const { return presentation_; }
    // Switching moves the banner to the new edge's hidden place at once, without animation.
    void setPresentation(Presentation p);

    // Slides in inside its superview (add it to one first); then the dismissal timer starts.
    void show();
    void dismiss();
    bool isShowing() const { return showing_; }

    void layoutSubviews() override;
    void didMoveToSuperview() override { attachParts(); }
    void touchesEnded(const ui::TouchList& touches, const ui::Event& event) override;

private:
    double bannerHeight() const;
    ui::Rect shownFrame() const;
    ui::Rect hiddenFrame() const;
    void cancelTimer();
    void attachParts();

    int style_;
    std::string title_, subtitle_;
    double delay_;
    TouchHandler touchHandler_;
    ui::Font titleFont_ = ui::Font::boldSystemFont(17);
    ui::Font subtitleFont_ = ui::Font::systemFont(14);
    Presentation presentation_ = Presentation::FromTop;
    bool showing_ = false;
    uint64_t timer_ = 0;
    uint64_t generation_ = 0;
    std::shared_ptr<ui::Label> titleLabel_, subtitleLabel_;
};

}  // namespace kinds
