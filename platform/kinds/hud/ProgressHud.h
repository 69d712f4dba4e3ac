#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view/View.h"

namespace kinds {

class SpinnerView;

// An overlay over a view: a rounded dark bezel in the middle with a spinner (indeterminate),
// a progress pie (determinate) or text only (a toast), and an optional label. It covers its
// view's bounds and follows its size. Showing and hiding fade over kFadeDuration when animated.
class ProgressHud : public ui::View {
public:
    enum class Mode { Indeterminate, Determinate, Text };
    static constexpr double kFadeDuration = 0.3;

    explicit ProgressHud(ui::Rect frame = {});
    ~ProgressHud() override;

    // ---- on a view ----
    // A new spinner overlay added on top of `view` and shown; it goes away when hidden.
    static std::shared_ptr<ProgressHud> show(const std::shared_ptr<ui::View>& view, bool animated);
    // Hides the top-most overlay of `view`; false when there was none.
    static bool hide(const std::shared_ptr<ui::View>& view, bool animated);
    // Hides every overlay of `view`; answers how many.
    static size_t hideAll(const std::shared_ptr<ui::View>& view, bool animated);
    static std::shared_ptr<ProgressHud> top(const std::shared_ptr<ui::View>& view);
    static std::vector<std::shared_ptr<ProgressHud>> all(const std::shared_ptr<ui::View>& view);
    // A text toast: text-only mode with `margin`, removed when hidden, hidden after `delay`.
    static std::shared_ptr<ProgressHud> showText(const std::shared_ptr<ui::View>& view, const std::string& text,
                                                 double margin = 10, double delay = 2);

    // ---- one overlay ----
    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isShowing() const { return showing_; }

    Mode mode() const { return mode_; }
    void setMode(Mode m);
    const std::string& labelText() const { return labelText_; }
    std::string drawnText() const override { return labelText_; }
    void setLabelText(std::string text);
    // Space between the bezel's edge and its content.
    double margin() const { return margin_; }
    void setMargin(double m);
    // How far below the middle of the overlay the bezel's centre lies (negative: above); the
    // bezel stays inside the overlay.
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    // Determinate mode, 0…1.
    double progress() const { return progress_; }
    void setProgress(double p);
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool r) { removeOnHide_ = r; }
    // Runs once the overlay is hidden (after the fade).
    void setCompletion(std::function<void()> c) { completion_ = std::move(c); }

    // The bezel in the overlay's coordinates (for tests and painting).
    ui::Rect bezelRect() const;

    void layoutSubviews() override;
    void didMoveToSuperview() override { attachParts(); }
    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }
    // A toast lets touches through to what lies below; the other modes hold them.
    std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;

private:
    ui::Size contentSize() const;
    // Views cannot take subviews while being made, so the parts join on first use.
    void attachParts();
    void finishHiding();
    void cancelDelayedHide();

    Mode mode_ = Mode::Indeterminate;
    std::string labelText_;
    double margin_ = 20;
    double cornerRadius_ = 10;
    double yOffset_ = 0;
    double progress_ = 0;
    bool removeOnHide_ = false;
    bool showing_ = false;
    uint64_t hideGeneration_ = 0;
    uint64_t delayedHide_ = 0;
    std::function<void()> completion_;
    std::shared_ptr<SpinnerView> spinner_;
};

}  // namespace kinds
