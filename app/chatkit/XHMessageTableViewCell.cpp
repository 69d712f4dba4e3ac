/*
 * Builds a chat row once and then refills it for each message the reused cell shows. setup makes
 * the subviews and hangs the touch callbacks on them; configureCellWithMessage fills in time,
 * avatar, bubble and status and then asks for layout, which puts received messages on the left and
 * own ones on the right. The cell keeps no message of its own: layout and the touch handlers read
 * it back from the bubble. Taps on bubble, avatar and retry button end in delegate calls, while a
 * long press opens the menu. Bundle pictures are shared between cells behind a mutex.
 */
#include "app/chatkit/XHMessageTableViewCell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "app/chatkit/XHMessageAvatorFactory.h"
#include "app/chatkit/XHRemoteImage.h"
#include "app/service/TQAvatarTagFrame.h"
#include "app/service/TQShareFunction.h"
#include "app/service/YVTimeSystem.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/input/Pasteboard.h"
#include "platform/ui/touch/LongPressGestureRecognizer.h"

namespace {

constexpr const char* kStringTable = "ParlanceString";

bool isReceived(const XHMessage& m) { return m.bubbleMessageType() == XHBubbleMessageTypeReceiving; }

// The duration as the bubble shows it ("%@''"). A peer writes the duration into its message,
// so it may be below 0: no recording is, and it shows as 0.
std::string durationText(const std::string& duration) {
    // "12" becomes "12''", and "-3" and "-0" both become "0''", since signbit also catches
    // negative zero. Text that does not start with a number is not parsed and keeps its wording.
    if (duration.empty()) return "";
    char* end = nullptr;
    const double seconds = std::strtod(duration.c_str(), &end);
    if (end != duration.c_str() && std::signbit(seconds)) return "0''";
    return duration + "''";
}

// Bundle pictures the cells show again and again: headwear frames by name and the rounded
// default avatars, made once per run instead of once per row.
struct AvatarPictures {
    // Guards both maps, which all cells share through the one singleton.
    std::mutex mutex;
    std::map<std::string, std::vector<ui::ImagePtr>> headwear;
    std::map<std::string, ui::ImagePtr> rounded;
};

std::vector<ui::ImagePtr> headwearFrames(const std::string& tag) {
    auto pictures = fnd::Singletons::shared<AvatarPictures>();
    {
        std::lock_guard lock(pictures->mutex);
        auto it = pictures->headwear.find(tag);
        if (it != pictures->headwear.end()) return it->second;
    }
    // The frames are loaded without the lock, so a slow load does not hold up other lookups. Two
    // threads may then load the same name at once, and the later one simply overwrites the entry.
    // A failed lookup becomes an empty list and is remembered as well.
    auto frames = TQShareFunction::avatarTagImageViewAnimationArray(tag).value_or(std::vector<ui::ImagePtr>{});
    std::lock_guard lock(pictures->mutex);
    // The names come from messages, so the cache stops growing at 64 entries. A further name still
    // gets its frames but loads them anew on each call.
    if (pictures->headwear.size() < 64) pictures->headwear[tag] = frames;
    return frames;
}

ui::ImagePtr roundedDefaultAvatar(const std::string& name) {
    auto pictures = fnd::Singletons::shared<AvatarPictures>();
    std::lock_guard lock(pictures->mutex);
    // The reference points into the map, so the picture is made and stored while the lock is held.
    // If making it fails, the entry stays null and the next call tries again.
    auto& image = pictures->rounded[name];
    if (!image) image = XHMessageAvatorFactory::avatarImageNamed(ui::Image::named(name), XHMessageAvatorTypeRounded);
    return image;
}

}  // namespace

bool XHMessageTableViewCell::isBundleName(const std::string& name) {
    // Takes 1 to 64 ASCII letters, digits, underscores or hyphens. "crown_2" passes; "../crown"
    // and "a.png" fail on the dot or slash, so a name cannot carry a path.
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::shared_ptr<XHMessageTableViewCell> XHMessageTableViewCell::initWithMessage(const XHMessagePtr& message,
                                                                                bool /*displaysTimestamp*/,
                                                                                const std::string& reuseIdentifier) {
    auto cell = std::make_shared<XHMessageTableViewCell>(reuseIdentifier);
    // setup calls shared_from_this, which works only once a shared_ptr owns the cell. That is why
    // it runs here and not in the constructor.
    cell->setup(message);
    return cell;
}

XHMessageTableViewCell::XHMessageTableViewCell(std::string reuseIdentifier)
    : XHBaseTableViewCell(std::move(reuseIdentifier)) {
    setBackgroundColor(ui::Color::clear());
    setSelectionStyle(SelectionStyle::None);
    setAccessoryType(Accessory::None);
    // The long-press menu opens only if the cell can become first responder.
    setCanBecomeFirstResponder(true);
}

XHMessageTableViewCell::~XHMessageTableViewCell() {
    // The observer's callback cannot remove itself once the cell is gone, because its weak pointer
    // no longer locks, so a watch still running is ended here.
    if (menuObservation_) fnd::NotificationCenter::defaultCenter()->removeObserver(menuObservation_);
}

void XHMessageTableViewCell::setup(const XHMessagePtr& message) {
    const auto& content = contentView();
    double screenWidth = ui::Screen::mainScreen()->bounds().width();
    // Decides the starting positions only; layoutSubviews moves everything when the cell later
    // shows a message from the other side. A null message counts as an own one.
    bool received = message && isReceived(*message);
    // The callbacks below are held by views and recognisers the cell itself keeps alive. A strong
    // pointer in them would form a cycle and the cell would never be freed.
    std::weak_ptr<XHMessageTableViewCell> weak = std::static_pointer_cast<XHMessageTableViewCell>(shared_from_this());

    // Each part is built only if it is not there yet, so setup may run again on a cell that is
    // already complete.
    if (!timestampLabel_.lock()) {
        auto badge = std::make_shared<kinds::BadgeView>(ui::Rect(0, 5, screenWidth, 20));
        badge->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
        badge->setBadgeColor(ui::Color::black().withAlpha(0.38));
        badge->setTextColor(ui::Color::whiteColor());
        badge->setFont(ui::Font::systemFont(13));
        badge->setCenter({screenWidth / 2, badge->center().y});
        content->addSubview(badge);
        content->bringSubviewToFront(badge);
        timestampLabel_ = badge;
    }
    // The button stands for the whole group: the picture and the headwear are made together with
    // it and are not checked separately.
    if (!avatorButton_.lock()) {
        double x = received ? kAvatarPadding : bounds().width() - kAvatarSize - kAvatarPadding;
        ui::Rect frame(x, 15, kAvatarSize, kAvatarSize);
        auto button = std::make_shared<ui::Button>(frame);
        button->addAction("avatar", [weak](const std::shared_ptr<ui::Control>&) {
            if (auto self = weak.lock()) self->avatorButtonClicked();
        }, ui::ControlEvent::TouchUpInside);
        content->addSubview(button);
        avatorButton_ = button;

        auto avatar = std::make_shared<ui::ImageView>(frame);
        avatar->layer().setCornerRadius(kAvatarSize / 2);
        avatar->setClipsToBounds(true);
        // The picture lies over the button in the same frame, as does the headwear further below.
        // Both refuse touches so that a tap reaches the button.
        avatar->setUserInteractionEnabled(false);
        avatar->setImage(ui::Image::named("avator"));
        content->addSubview(avatar);
        avatorImageView_ = avatar;

        auto headwear = std::make_shared<ui::ImageView>(tq::avatarTagFrameForAvatar(frame));
        headwear->setContentMode(ui::ContentMode::ScaleAspectFit);
        headwear->setUserInteractionEnabled(false);
        content->addSubview(headwear);
        avatarTag_ = headwear;
    }
    if (!messageBubbleView_.lock()) {
        ui::Rect c = content->bounds();
        auto bubble = XHMessageBubbleView::initWithFrame(
            ui::Rect(received ? kBubbleX : 0, 13, c.width() - kBubbleX, c.height() - 13), message);
        bubble->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight |
                                    ui::AutoresizingFlexibleBottomMargin);
        content->addSubview(bubble);
        content->sendSubviewToBack(bubble);
        messageBubbleView_ = bubble;
    }
    if (!statusView_.lock()) {
        auto status = XHMessageStatusView::initWithFrame(ui::Rect(0, 0, 40, 20));
        status->retryButton()->addAction("retry", [weak](const std::shared_ptr<ui::Control>&) {
            if (auto self = weak.lock()) self->retryButtonClicked();
        }, ui::ControlEvent::TouchUpInside);
        content->addSubview(status);
        content->bringSubviewToFront(status);
        statusView_ = status;
    }
    // Once per cell: a reused cell must not collect one more recogniser per row it shows.
    if (!cellTap_) {
        cellTap_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = weak.lock()) self->tapGestureRecognizerHandle(g);
        });
        // It only hides the menu, so it never takes a tap or double tap from the bubble.
        cellTap_->shouldRecognizeSimultaneously = [](ui::GestureRecognizer&, ui::GestureRecognizer& other) {
            return dynamic_cast<ui::TapGestureRecognizer*>(&other) != nullptr;
        };
        cellTap_->setCancelsTouchesInView(false);
        addGestureRecognizer(cellTap_);
    }
}

void XHMessageTableViewCell::configureCellWithMessage(const XHMessagePtr& message, bool displaysTimestamp) {
    // A null message leaves the row as it was.
    if (!message) return;
    // A cell made with the plain constructor has no subviews yet and gets them here, before the
    // steps below use them unchecked.
    if (!messageBubbleView_.lock()) setup(message);
    configureTimestamp(displaysTimestamp, *message);
    configAvatorWithMessage(*message);
    configureMessageBubbleViewWithMessage(message);
    statusView()->setStatus(message->status());
    setNeedsLayout();
}

void XHMessageTableViewCell::configureTimestamp(bool displayTimestamp, const XHMessage& message) {
    displayTimestamp_ = displayTimestamp;
    auto badge = timestampLabel();
    badge->setHidden(!displayTimestamp);
    if (!displayTimestamp) return;
    static const char* kPattern = "MMM d, yyyy HH:mm";  // medium date, short time
    // A message without a timestamp keeps its badge visible but empty.
    badge->setBadgeText(message.timestamp() ? fnd::DateFormatter(kPattern).string(*message.timestamp()) : "");
}

void XHMessageTableViewCell::configAvatorWithMessage(const XHMessage& message) {
    auto headwear = avatarTag();
    const std::string& tag = message.avatarTag();
    const std::string& end = message.avatarTagEndDate();
    std::vector<ui::ImagePtr> frames;
    // Headwear names come from other users: only bundle names are looked up.
    if (isBundleName(tag) && !end.empty() && !YVTimeSystem::sharedInstance()->curDateStrMoreThanDateStr(end))
        frames = headwearFrames(tag);
    if (!frames.empty()) {
        // Counted before the move below empties the vector. Ten frames are shown per second, so 15
        // frames take 1.5 seconds.
        double count = static_cast<double>(frames.size());
        headwear->setAnimationImages(std::move(frames));
        headwear->setAnimationDuration(count / 10);
        headwear->setAnimationRepeatCount(0);
        headwear->startAnimating();
    } else {
        // A reused cell may still be animating the headwear of its previous sender, so the
        // animation, its frames and the still picture are all cleared.
        headwear->stopAnimating();
        headwear->setAnimationImages({});
        headwear->setImage(nullptr);
    }

    auto avatar = avatorImageView();
    const char* placeholderName = message.gender() != 0 ? "mine_head-image_female" : "mine_head-image_male";
    auto placeholder = ui::Image::named(placeholderName);
    // A picture carried by the message wins over its URL, and the default for the gender comes
    // last. Both branches without a download first clear the view's remote URL, since a reused
    // cell may still hold the one of its previous message.
    if (message.avator()) {
        XHRemoteImage::setUrl(avatar, std::nullopt);
        avatar->setImage(message.avator());
    } else if (!message.avatorUrl().empty()) {
        XHRemoteImage::setImageWithURL(avatar, message.avatorUrl(), placeholder);
    } else {
        XHRemoteImage::setUrl(avatar, std::nullopt);
        avatar->setImage(roundedDefaultAvatar(placeholderName));
    }
}

void XHMessageTableViewCell::configureMessageBubbleViewWithMessage(const XHMessagePtr& message) {
    auto bubble = messageBubbleView();
    auto image = bubble->bubbleImageView();
    auto photo = bubble->bubblePhotoImageView();
    for (const auto& view : {std::static_pointer_cast<ui::View>(image), std::static_pointer_cast<ui::View>(photo)}) {
        // Which recognisers a view needs depends on the message type, so those of the previous row
        // go first; otherwise one tap would be reported several times. The loop walks a copy,
        // because removing changes the view's own list.
        auto recognizers = view->gestureRecognizers();
        for (const auto& g : recognizers) view->removeGestureRecognizer(g);
    }
    std::weak_ptr<XHMessageTableViewCell> weak = std::static_pointer_cast<XHMessageTableViewCell>(shared_from_this());
    auto single = [weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->sigleTapGestureRecognizerHandle(g);
    };
    int64_t type = message->messageMediaType();
    // Photo, video and position messages are tapped on the photo view, the other types on the
    // bubble image. Text answers only a double tap, voice and emotion a single one.
    if (type == XHMessageMediaTypePhoto || type == XHMessageMediaTypeVideo || type == XHMessageMediaTypeLocalPosition)
        photo->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(single));
    if (type == XHMessageMediaTypeText || type == XHMessageMediaTypeVoice) {
        // An empty duration blanks the label, so a text row does not keep the length of a voice
        // message shown there before.
        bubble->voiceDurationLabel()->setText(durationText(message->voiceDuration()));
    }
    if (type == XHMessageMediaTypeText) {
        auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = weak.lock()) self->doubleTapGestureRecognizerHandle(g);
        });
        doubleTap->setNumberOfTapsRequired(2);
        image->addGestureRecognizer(doubleTap);
    } else if (type == XHMessageMediaTypeVoice || type == XHMessageMediaTypeEmotion) {
        image->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(single));
    }
    if (!message->attribute() && bubble->specialView()) bubble->specialView()->setHidden(true);
    // Both views get the long press whatever the type, so the menu opens from either. Each needs a
    // recogniser of its own.
    for (const auto& view : {std::static_pointer_cast<ui::View>(image), std::static_pointer_cast<ui::View>(photo)}) {
        auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = weak.lock()) self->longPressGestureRecognizerHandle(g);
        });
        press->setMinimumPressDuration(kMinimumPressDuration);
        view->addGestureRecognizer(press);
    }
    bubble->configureCellWithMessage(message);
}

double XHMessageTableViewCell::calculateCellHeightWithMessage(const XHMessage& message, bool displaysTimestamp) {
    double bubble = XHMessageBubbleView::calculateCellHeightWithMessage(message);
    // The row is at least as high as the avatar: a bubble of 30 gives 40 + 41 = 81, or 106 with
    // the time badge, and a bubble of 100 gives 141 or 166.
    return std::max(bubble, kAvatarSize) + (displaysTimestamp ? 66 : 41);
}

int64_t XHMessageTableViewCell::bubbleMessageType() const {
    auto bubble = messageBubbleView();
    // Without a bubble or a message the row counts as an own one.
    return bubble && bubble->message() ? bubble->message()->bubbleMessageType() : XHBubbleMessageTypeSending;
}

void XHMessageTableViewCell::layoutSubviews() {
    XHBaseTableViewCell::layoutSubviews();
    auto bubble = messageBubbleView();
    // Side and position both depend on the message, so nothing is placed before the bubble has
    // one.
    if (!bubble || !bubble->message()) return;
    const XHMessage& m = *bubble->message();
    bool received = isReceived(m);
    double x = received ? kAvatarPadding : bounds().width() - kAvatarPadding - kAvatarSize;
    // The time badge pushes both avatar and bubble down by 20.
    double y = displayTimestamp_ ? 35 : 15;
    avatorButton()->setFrame(ui::Rect(x, y, kAvatarSize, kAvatarSize));
    avatorImageView()->setFrame(ui::Rect(x, y, kAvatarSize, kAvatarSize));
    // The headwear reaches 5 beyond the avatar on the left and right, 15 above it and 4 below (59
    // - 15 - 40).
    avatarTag()->setFrame(ui::Rect(x - 5, y - 15, 50, 59));

    ui::Rect bf = bubble->frame();
    // Only the origin changes here; the bubble keeps its width and height.
    bubble->setFrame(ui::Rect(received ? kBubbleX : 0, displayTimestamp_ ? 28 : 8, bf.width(), bf.height()));

    auto status = statusView();
    if (received) {
        status->setHidden(true);
    } else {
        status->setHidden(false);
        ui::Rect r = bubble->bubbleFrame();
        // The status view is 40 wide and ends 3 before the bubble: a bubble starting at 200 puts
        // it at 157. A voice message with a duration moves it 15 further left, to 142.
        double sx = bubble->frame().origin.x + r.origin.x - 40 - 3;
        if (m.messageMediaType() == XHMessageMediaTypeVoice && !m.voiceDuration().empty()) sx -= 15;
        status->setFrame(ui::Rect(sx, bubble->frame().origin.y + r.height() / 2, 40, 20));
    }
}

void XHMessageTableViewCell::prepareForReuse() {
    XHBaseTableViewCell::prepareForReuse();
    // Drops the old text and pictures so they do not flash up in the next row. Recognisers, avatar
    // and status stay until the next configuration replaces them.
    if (auto bubble = messageBubbleView()) {
        if (auto voice = bubble->animationVoiceImageView()) voice->setImage(nullptr);
        bubble->displayTextView()->setAttributedText({});
        bubble->bubblePhotoImageView()->setMessagePhoto(nullptr);
        bubble->emotionImageView()->setImage(nullptr);
        bubble->setBubbleViewDelegate(nullptr);  // the next configuration sets it again
    }
    if (auto badge = timestampLabel()) badge->setBadgeText("");
}

void XHMessageTableViewCell::sigleTapGestureRecognizerHandle(ui::GestureRecognizer& g) {
    // The handler acts only on the finished tap, so one tap makes one delegate call.
    if (g.state() != ui::GestureRecognizerStateRecognized) return;
    auto menu = ui::MenuController::sharedMenuController();
    // An open menu is closed before the delegate hears of the tap.
    if (menu->isMenuVisible()) menu->setMenuVisible(false, true);
    if (auto d = delegate()) d->multiMediaMessageDidSelectedOnMessage(messageBubbleView()->message(), indexPath_, *this);
}

void XHMessageTableViewCell::doubleTapGestureRecognizerHandle(ui::GestureRecognizer& g) {
    if (g.state() != ui::GestureRecognizerStateRecognized) return;
    if (auto d = delegate()) d->didDoubleSelectedOnTextMessage(messageBubbleView()->message(), indexPath_);
}

void XHMessageTableViewCell::tapGestureRecognizerHandle(ui::GestureRecognizer&) {
    auto menu = ui::MenuController::sharedMenuController();
    if (menu->isMenuVisible()) menu->setMenuVisible(false, true);
}

void XHMessageTableViewCell::longPressGestureRecognizerHandle(ui::GestureRecognizer& g) {
    // A long press reports several states, and only the first may open the menu. If the cell
    // cannot become first responder, no menu appears.
    if (g.state() != ui::GestureRecognizerState::Began || !becomeFirstResponder()) return;
    std::weak_ptr<XHMessageTableViewCell> weak = std::static_pointer_cast<XHMessageTableViewCell>(shared_from_this());
    auto item = [&](const char* key, void (XHMessageTableViewCell::*action)()) {
        // The menu keeps the item after this function has returned, so the inner callback copies
        // the weak pointer and the action instead of referring to locals.
        return ui::MenuItem{fnd::localizedString(key, "", kStringTable), [weak, action] {
                                if (auto self = weak.lock()) ((*self).*action)();
                            }};
    };
    auto menu = ui::MenuController::sharedMenuController();
    menu->setMenuItems({item("copy", &XHMessageTableViewCell::copyed), item("transpond", &XHMessageTableViewCell::transpond),
                        item("favorites", &XHMessageTableViewCell::favorites), item("more", &XHMessageTableViewCell::more)});
    auto bubble = messageBubbleView();
    // bubbleFrame is in the bubble's coordinates, while the menu is given a rectangle in the
    // cell's.
    ui::Rect target = bubble->convertRectToView(bubble->bubbleFrame(), shared_from_this());
    menu->setTargetRect(target.insetBy(0, 4), shared_from_this());
    auto center = fnd::NotificationCenter::defaultCenter();
    // A second long press may come while the first watch is still running; overwriting its token
    // would leave that observer registered.
    if (menuObservation_) center->removeObserver(menuObservation_);
    // The menu is watched only while it is up.
    menuObservation_ = center->addObserver(this, ui::MenuController::kWillHideMenuNotification, [weak](const auto&) {
        auto self = weak.lock();
        // The watch ends at the first hide notice, and the empty token tells the destructor there
        // is nothing left to remove.
        if (!self || !self->menuObservation_) return;
        fnd::NotificationCenter::defaultCenter()->removeObserver(self->menuObservation_);
        self->menuObservation_.reset();
    });
    menu->setMenuVisible(true, true);
}

void XHMessageTableViewCell::copyed() {
    auto bubble = messageBubbleView();
    std::string text = bubble ? bubble->displayTextView()->attributedText().string() : std::string();
    // A row without text leaves the clipboard as it was. The first responder role taken for the
    // menu is given back either way.
    if (!text.empty()) ui::Pasteboard::generalPasteboard()->setString(text);
    resignFirstResponder();
}

void XHMessageTableViewCell::avatorButtonClicked() {
    // Without a living delegate the tap is dropped, as in the other handlers.
    if (auto d = delegate()) d->didSelectedAvatorOnMessage(messageBubbleView()->message(), indexPath_);
}

void XHMessageTableViewCell::retryButtonClicked() {
    if (auto d = delegate()) d->didRetrySendMessage(messageBubbleView()->message(), indexPath_);
}
