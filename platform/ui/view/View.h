#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/animation/PropertyAnimation.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/view/Layer.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/view/Responder.h"

namespace ui {

class GraphicsContext;
class GestureRecognizer;
class Window;

// Which parts of a view follow a change of its superview's size.
enum AutoresizingMask : uint32_t {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1u << 0,
    AutoresizingFlexibleWidth = 1u << 1,
    AutoresizingFlexibleRightMargin = 1u << 2,
    AutoresizingFlexibleTopMargin = 1u << 3,
    AutoresizingFlexibleHeight = 1u << 4,
    AutoresizingFlexibleBottomMargin = 1u << 5,
};

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// What the renderer paints: the model values with running animations applied at the
// clock's current time.
struct ViewPresentation {
    Rect frame;
    Rect bounds;
    Point center;
    AffineTransform transform;
    double alpha = 1;
    Color backgroundColor;
};

// A transition running on a container view (flip, cross dissolve); `progress` goes 0…1.
struct TransitionState {
    uint32_t kind = 0;  // transitionOf(options)
    double progress = 0;
    std::weak_ptr<View> fromView;
    std::weak_ptr<View> toView;
};

// A node of the retained view tree. Owned by shared_ptr: a superview owns its subviews, a
// subview knows its superview weakly.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- geometry (model values) ----
    Rect frame() const;
    void setFrame(Rect frame);
    Rect bounds() const { return Rect(boundsOrigin_, size_); }
    void setBounds(Rect bounds);
    Point center() const { return {origin_.x + size_.width / 2, origin_.y + size_.height / 2}; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(AffineTransform t);

    // ---- appearance ----
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color c);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);
    bool clipsToBounds() const { return layer_.masksToBounds(); }
    void setClipsToBounds(bool c) { layer_.setMasksToBounds(c); }
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }
    Color tintColor() const;
    void setTintColor(std::optional<Color> c) { tintColor_ = c; }

    // ---- identity and interaction ----
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    // This view or the first descendant (depth first, in subview order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool e) { multipleTouchEnabled_ = e; }
    // Controls answer true: a tap recogniser on a view above them leaves their taps alone.
    virtual bool isControl() const { return false; }

    // ---- layout ----
    uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(uint32_t m) { autoresizingMask_ = m; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    // Runs after the autoresizing of the subviews; the base does nothing.
    virtual void layoutSubviews() {}
    // Asks for a layout pass on the next run-loop turn (or at layoutIfNeeded).
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual Size sizeThatFits(Size size) const { return size_.width || size_.height ? size_ : size; }
    void sizeToFit();
    // Constraints are plain values here; a view's layoutSubviews reads their constants.
    void addConstraint(const std::shared_ptr<LayoutConstraint>& c);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& c);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

    // ---- hierarchy ----
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    std::shared_ptr<Window> window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubviews(size_t index1, size_t index2);
    bool isDescendantOfView(const std::shared_ptr<View>& view) const;
    // Subviews (direct, or the whole subtree depth first) that are of type T.
    template <class T>
    std::vector<std::shared_ptr<T>> subviewsOfType(bool recursive = false) const {
        std::vector<std::shared_ptr<T>> out;
        collectOfType<T>(out, recursive);
        return out;
    }
    template <class T>
    std::shared_ptr<T> firstSubviewOfType(bool recursive = false) const {
        auto all = subviewsOfType<T>(recursive);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    std::shared_ptr<T> as() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    // Visits this view and every descendant, parents before children.
    void forEachInTree(const std::function<void(View&)>& visit);

    // Hooks around moves in the tree; overrides need not call the base.
    virtual void willMoveToSuperview(const std::shared_ptr<View>& /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<Window>& /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    // Called once a scene factory finished building the view and wiring its outlets.
    virtual void awakeFromNib() {}
    virtual void didAddSubview(const std::shared_ptr<View>& /*subview*/) {}
    virtual void willRemoveSubview(const std::shared_ptr<View>& /*subview*/) {}

    // ---- coordinates (an empty view means the window, or the root of a tree without one) ----
    Point convertPointToView(Point p, const std::shared_ptr<View>& view) const;
    Point convertPointFromView(Point p, const std::shared_ptr<View>& view) const;
    Rect convertRectToView(Rect r, const std::shared_ptr<View>& view) const;
    Rect convertRectFromView(Rect r, const std::shared_ptr<View>& view) const;
    // The map from this view's bounds coordinates into its superview's.
    AffineTransform transformToSuperview() const;
    // The map from this view's bounds coordinates into the coordinates of its tree's root.
    AffineTransform transformToRoot() const;

    // ---- hit testing ----
    // The deepest visible, interactive view containing the point (in this view's bounds
    // coordinates); empty lets the touch pass to whatever lies below.
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;

    // ---- drawing ----
    // Custom content, in bounds coordinates; the base draws nothing.
    virtual void drawRect(GraphicsContext& context, Rect rect);
    // True for views that override drawRect (the renderer skips the call otherwise).
    virtual bool hasCustomDrawing() const { return false; }
    // Text the view paints itself rather than through a label, for whoever reads the screen
    // (the simulator's scripts); lines are joined with a newline.
    virtual std::string drawnText() const { return {}; }
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }
    // Grows on every setNeedsDisplay; painters that cache compare it.
    uint64_t displayGeneration() const { return displayGeneration_; }

    // ---- gesture recognisers ----
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // ---- attached state (any code may hang named objects on any view) ----
    std::shared_ptr<void> attachedObject(const std::string& key) const;
    void setAttachedObject(const std::string& key, std::shared_ptr<void> value);  // empty removes
    template <class T>
    std::shared_ptr<T> attached(const std::string& key) const {
        return std::static_pointer_cast<T>(attachedObject(key));
    }

    // ---- animation ----
    // Properties changed inside `changes` animate from what is on screen to the new value;
    // the model takes the new value at once. `completion` runs once: finished is true when
    // every animation ran to its end, false when one was taken over or its view left the window.
    static void animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = nullptr);
    // Replaces `from` by `to` in from's superview with a transition (flip, dissolve).
    static void transition(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to, double duration,
                           AnimationOptions options, std::function<void(bool finished)> completion = nullptr);
    // Runs `changes` on `container` (typically swapping its subviews) with a transition.
    static void transitionWithView(const std::shared_ptr<View>& container, double duration, AnimationOptions options,
                                   const std::function<void()>& changes,
                                   std::function<void(bool finished)> completion = nullptr);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& changes);

    ViewPresentation presentation() const;
    Rect presentationFrame() const { return presentation().frame; }
    double presentationAlpha() const;
    AffineTransform presentationTransform() const;
    Color presentationBackgroundColor() const;
    bool hasRunningAnimations() const { return !animations_.empty(); }
    std::optional<TransitionState> activeTransition() const;
    // Ends every running block animation of this view (finished = false).
    void removeAllAnimations();

    // ---- responder chain ----
    // A controller whose root view this is sets itself here; it becomes the next responder.
    void setControllerResponder(std::weak_ptr<Responder> r) { controllerResponder_ = std::move(r); }
    std::shared_ptr<Responder> controllerResponder() const { return controllerResponder_.lock(); }
    std::shared_ptr<Responder> nextResponder() const override;
    // Resigns the first responder if it is this view or inside it.
    bool endEditing(bool force);

protected:
    std::shared_ptr<Responder> responderHandle() override { return shared_from_this(); }
    // Subclasses that change geometry-dependent state react here (after the frame moved).
    virtual void frameDidChange() {}

private:
    friend class Window;
    friend class Animator;
    friend class Layer;

    std::shared_ptr<View> shared_from_this_or_null() const {
        return std::const_pointer_cast<View>(weak_from_this().lock());
    }
    template <class T>
    void collectOfType(std::vector<std::shared_ptr<T>>& out, bool recursive) const {
        for (auto& s : subviews_) {
            if (auto t = std::dynamic_pointer_cast<T>(s)) out.push_back(t);
            if (recursive) s->collectOfType<T>(out, recursive);
        }
    }

    void applyGeometry(Point origin, Size size, bool animate);
    void sizeChanged(Size oldSize);
    void resizeSubviews(Size oldSize);
    void autoresize(Size oldSuperSize, Size newSuperSize);
    void moveTo(const std::shared_ptr<View>& newSuperview, std::optional<size_t> index);
    void detachFromSuperviewList();
    void notifyWindowChange(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow,
                            bool will);
    void markDescendantNeedsLayout();
    void recordChange(AnimatedProperty property, const AnimatedValue& from, const AnimatedValue& to);
    std::optional<AnimatedValue> animatedValue(AnimatedProperty property) const;

    // geometry: the untransformed frame is origin_ + size_
    Point origin_;
    Size size_;
    Point boundsOrigin_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = true;
    Color backgroundColor_ = Color::clear();
    std::optional<Color> tintColor_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouchEnabled_ = false;
    uint32_t autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    bool descendantNeedsLayout_ = false;
    bool needsDisplay_ = true;
    uint64_t displayGeneration_ = 1;
    Layer layer_{*this};

    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<Responder> controllerResponder_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::map<std::string, std::shared_ptr<void>> attached_;
    std::map<AnimatedProperty, PropertyAnimation> animations_;
    std::optional<TransitionAnimation> transition_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace ui
