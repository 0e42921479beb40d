#pragma once
// A rectangle of the interface, backed by a compositor layer. The view keeps the model values
// (what `frame()` and `alpha()` report); its layer shows them, or the values in between while
// an animation runs. Content drawn by `drawRect` lives in the layer's backing store and is drawn
// again only after `setNeedsDisplay`.

#include "platform/graphics/Context.h"
#include "platform/graphics/Layer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

enum AutoresizingMask : unsigned {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1 << 0,
    ViewAutoresizingFlexibleWidth = 1 << 1,
    ViewAutoresizingFlexibleRightMargin = 1 << 2,
    ViewAutoresizingFlexibleTopMargin = 1 << 3,
    ViewAutoresizingFlexibleHeight = 1 << 4,
    ViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center, top, bottom, left, right };

enum class AnimationCurve { easeInOut, easeIn, easeOut, linear };

enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionCurveEaseInOut = 0,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
    AnimationOptionTransitionNone = 0,
    AnimationOptionTransitionFlipFromLeft = 1 << 20,
    AnimationOptionTransitionFlipFromRight = 2 << 20,
    AnimationOptionTransitionCrossDissolve = 5 << 20,
};

enum class ViewAnimationTransition { none, flipFromLeft, flipFromRight };

class View : public Responder {
public:
    explicit View(Rect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry (model values, in the superview's bounds space).
    Rect frame() const;
    virtual void setFrame(Rect frame);
    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // Appearance.
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color);
    // A pattern colour: the image repeated from the bounds' origin under the drawn content.
    const std::shared_ptr<gfx::Image>& backgroundPattern() const { return backgroundPattern_; }
    void setBackgroundPattern(std::shared_ptr<gfx::Image> image);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode mode);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // Layout.
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool v) { autoresizesSubviews_ = v; }
    void setNeedsLayout();
    void layoutIfNeeded();
    // Lays out the subviews; called after the size changed or setNeedsLayout, before drawing.
    virtual void layoutSubviews() { }
    virtual Size sizeThatFits(Size size) const { return size.width > 0 ? bounds_.size : bounds_.size; }
    void sizeToFit();

    // Drawing: the content drawer is installed by the first setNeedsDisplay.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(Rect) { setNeedsDisplay(); }
    virtual void drawRect(gfx::Context&, Rect) { }

    // Hierarchy. Children are owned by their parent.
    void addSubview(std::shared_ptr<View> view);
    void insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviewAtIndex(std::size_t a, std::size_t b);
    void removeFromSuperview();
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The owning pointer of this view, from its superview (null for a root).
    std::shared_ptr<View> sharedFromSuperview() const;
    View* viewWithTag(int tag);
    bool isDescendantOfView(const View* view) const;
    Window* window() const;
    virtual void didAddSubview(View*) { }
    virtual void willRemoveSubview(View*) { }
    virtual void willMoveToSuperview(View*) { }
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }

    // The view controller whose view this is (it is the next responder).
    ViewController* viewController() const { return controller_; }
    Responder* nextResponder() const override;

    // Coordinates between bounds spaces; a null view is the window's space.
    Point convertPointToView(Point p, const View* view) const;
    Point convertPointFromView(Point p, const View* view) const;
    Rect convertRectToView(const Rect& r, const View* view) const;
    Rect convertRectFromView(const Rect& r, const View* view) const;
    // The view's frame in window coordinates.
    Rect frameInWindow() const { return convertRectToView(bounds_, nullptr); }

    // The deepest view at `point` (in this view's bounds space) that takes touches: hidden,
    // transparent (alpha < 0.01) and non-interactive views and their subviews are skipped.
    virtual View* hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;

    // The mouse wheel over the view: true when the view scrolled.
    virtual bool scrollWheel(float, float) { return false; }

    // Gestures.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // The backing layer; changes made to it directly are drawn at the next display.
    gfx::Layer& layer() const { return *layer_; }
    // Puts the model values back on the layer (after a transition moved it).
    void restoreLayer();
    const std::shared_ptr<gfx::Layer>& layerPointer() const { return layer_; }

    // Animations. Changes of frame, bounds, centre, transform, alpha and background colour made
    // inside `animations` move there over `duration` seconds.
    static void animateWithDuration(
        double duration, const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, double delay, unsigned options,
        const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    // The content of `view` changes in `animations` with a flip or a cross-dissolve.
    static void transitionWithView(View* view, double duration, unsigned options,
        const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    // The named block form: begin, set the duration, curve and delegate, change, commit.
    static void beginAnimations(const std::string& animationID = {});
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    // Called with the animation's name and whether it ran to its end.
    static void setAnimationDidStopHandler(std::function<void(const std::string&, bool finished)> handler);
    static void setAnimationTransition(ViewAnimationTransition transition, View* forView, bool cache);
    static void commitAnimations();
    // Applies changes without animation even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // The window draws again after any change of a layer; views call this for changes of their
    // own that touch no layer (a layout to do).
    static void scheduleDisplay();

protected:
    void setViewController(ViewController* controller) { controller_ = controller; }
    // Drops the drawRect content (for views that switch to an image content).
    void removeContentDrawer();
    friend class ViewController;

private:
    friend class Window;
    friend struct ViewAccess;
    enum class Property { position, bounds, transform, alpha, backgroundColor };
    void propertyChanged(Property property);
    void pushToLayer(Property property);
    void resizeSubviews(Size oldSize);
    void moveToWindow(Window* window);
    void attach(const std::shared_ptr<View>& view, std::size_t index);

    std::shared_ptr<gfx::Layer> layer_;
    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    float alpha_ = 1;
    bool hidden_ = false;
    Color backgroundColor_ = Color::clear();
    std::shared_ptr<gfx::Image> backgroundPattern_;
    bool opaque_ = true;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    unsigned autoresizingMask_ = ViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    bool drawerInstalled_ = false;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    ViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

} // namespace ui
