/*
 * Declares the chat row and the delegate that hears its touches. The owner sets the delegate and
 * the index path and hands over a message with configureCellWithMessage; taps then come back with
 * the bubble's message and that index path. The row height can be asked for without a cell. The
 * subviews belong to the view tree and are held weakly here, so their accessors return null until
 * setup has run.
 */
#pragma once

#include <memory>
#include <string>

#include "app/chatkit/XHBaseTableViewCell.h"
#include "app/chatkit/XHMessage.h"
#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageStatusView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kinds/badge/BadgeView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/IndexPath.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/widgets/ImageView.h"

class XHMessageTableViewCell;

// Touches on a message row, all optional.
class XHMessageTableViewCellDelegate {
public:
    virtual ~XHMessageTableViewCellDelegate() = default;
    // Sent for a single tap on a photo, video, position, voice or emotion message; text messages
    // do not send it.
    virtual void multiMediaMessageDidSelectedOnMessage(const XHMessagePtr&, const ui::IndexPath&, XHMessageTableViewCell&) {}
    virtual void didDoubleSelectedOnTextMessage(const XHMessagePtr&, const ui::IndexPath&) {}
    virtual void didSelectedAvatorOnMessage(const XHMessagePtr&, const ui::IndexPath&) {}
    virtual void menuDidSelectedAtBubbleMessageMenuSelecteType(int64_t) {}  // never sent
    // Comes from the retry button, which the status view shows only after sending has failed.
    virtual void didRetrySendMessage(const XHMessagePtr&, const ui::IndexPath&) {}
};

// One chat message row: an optional time badge, the sender's round avatar with his headwear
// animated over it, the bubble and, for own messages, the send status; a long press opens the
// menu with "copy".
class XHMessageTableViewCell : public XHBaseTableViewCell {
public:
    static constexpr double kAvatarSize = 40;
    static constexpr double kAvatarPadding = 8;
    // The avatar with its padding on both sides: 8 + 40 + 8. Own bubbles start at 0 and are
    // narrower by the same amount.
    static constexpr double kBubbleX = 56;
    static constexpr double kMinimumPressDuration = 0.4;

    static std::shared_ptr<XHMessageTableViewCell> initWithMessage(const XHMessagePtr& message, bool displaysTimestamp,
                                                                   const std::string& reuseIdentifier);
    // Leaves the cell without subviews; initWithMessage or the first configuration adds them.
    explicit XHMessageTableViewCell(std::string reuseIdentifier);
    ~XHMessageTableViewCell() override;

    void configureCellWithMessage(const XHMessagePtr& message, bool displaysTimestamp);
    // Static, so a table can measure a row before it has a cell for it.
    static double calculateCellHeightWithMessage(const XHMessage& message, bool displaysTimestamp);
    int64_t bubbleMessageType() const;

    std::shared_ptr<XHMessageTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly: the cell does not keep its delegate alive, and touches go nowhere once it is
    // gone.
    void setDelegate(std::weak_ptr<XHMessageTableViewCellDelegate> d) { delegate_ = std::move(d); }
    const ui::IndexPath& indexPath() const { return indexPath_; }
    // Must be set again whenever the cell moves to another row, because delegate calls pass on the
    // stored value as it is.
    void setIndexPath(ui::IndexPath p) { indexPath_ = p; }
    bool displayTimestamp() const { return displayTimestamp_; }

    std::shared_ptr<XHMessageBubbleView> messageBubbleView() const { return messageBubbleView_.lock(); }
    std::shared_ptr<ui::Button> avatorButton() const { return avatorButton_.lock(); }
    std::shared_ptr<kinds::BadgeView> timestampLabel() const { return timestampLabel_.lock(); }
    std::shared_ptr<XHMessageStatusView> statusView() const { return statusView_.lock(); }
    std::shared_ptr<ui::ImageView> avatorImageView() const { return avatorImageView_.lock(); }
    std::shared_ptr<ui::ImageView> avatarTag() const { return avatarTag_.lock(); }
    const std::shared_ptr<ui::TapGestureRecognizer>& cellTapRecognizer() const { return cellTap_; }

    // Menu actions; only copy does something.
    void copyed();
    void transpond() {}
    void favorites() {}
    void more() {}

    void layoutSubviews() override;
    void prepareForReuse() override;

    // Whether a headwear name from a message may be looked up: bundle names only.
    static bool isBundleName(const std::string& name);

private:
    // Adds only what is not there yet. Needs a cell already owned by a shared_ptr.
    void setup(const XHMessagePtr& message);
    void configureTimestamp(bool displayTimestamp, const XHMessage& message);
    void configAvatorWithMessage(const XHMessage& message);
    void configureMessageBubbleViewWithMessage(const XHMessagePtr& message);
    void sigleTapGestureRecognizerHandle(ui::GestureRecognizer& g);
    void doubleTapGestureRecognizerHandle(ui::GestureRecognizer& g);
    void longPressGestureRecognizerHandle(ui::GestureRecognizer& g);
    void tapGestureRecognizerHandle(ui::GestureRecognizer& g);
    void avatorButtonClicked();
    void retryButtonClicked();

    std::weak_ptr<XHMessageTableViewCellDelegate> delegate_;
    ui::IndexPath indexPath_;
    // Kept from the last configuration, because layout runs later and needs it to place avatar and
    // bubble.
    bool displayTimestamp_ = false;
    std::weak_ptr<XHMessageBubbleView> messageBubbleView_;
    std::weak_ptr<ui::Button> avatorButton_;
    std::weak_ptr<kinds::BadgeView> timestampLabel_;
    std::weak_ptr<XHMessageStatusView> statusView_;
    std::weak_ptr<ui::ImageView> avatorImageView_;
    std::weak_ptr<ui::ImageView> avatarTag_;
    // Also marks that the recogniser was added, so setup does not add a second one.
    std::shared_ptr<ui::TapGestureRecognizer> cellTap_;
    // Set only while the menu is being watched, and empty otherwise.
    fnd::NotificationCenter::TokenPtr menuObservation_;
};
