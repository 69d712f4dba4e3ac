#pragma once

#include <functional>

#include "app/activity/TQActivityCommentCellBase.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/touch/LongPressGestureRecognizer.h"

// A comment of another user: avatar (a button that opens a chat), name, the bubble and the
// reply button; a long press on the row reports the comment.
class TQActivityCommentTableViewCell : public TQActivityCommentCellBase {
public:
    static constexpr const char* kClassName = "TQActivityCommentTableViewCell";
    using LongPressAction = std::function<void(TQActivityCommentTableViewCell& cell)>;

    TQActivityCommentTableViewCell() : TQActivityCommentCellBase(kClassName) {}

    static std::shared_ptr<TQActivityCommentTableViewCell> commentCellInit();
    static void registerNib();

    void layoutUserNameLabel(const std::optional<std::string>& name);
    // Shared parts and the name; the buttons get tag row + 100 and the cell tag row. The page
    // wires the buttons itself.
    void fillWithViewModel(const TQActivityCommentViewModel& model, double bubbleWidth, long row);
    // The row's one long-press recogniser calls this (replaced on every fill, never added twice).
    void setLongPressAction(LongPressAction action);
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPress() const { return longPress_; }

    void layoutSubviews() override;

    std::shared_ptr<ui::Button> headButton() const { return headButton_.lock(); }
    void setHeadButton(const std::shared_ptr<ui::Button>& v) { headButton_ = v; }
    std::shared_ptr<ui::Label> userName() const { return userName_.lock(); }
    void setUserName(const std::shared_ptr<ui::Label>& v) { userName_ = v; }
    std::shared_ptr<ui::LayoutConstraint> userNameWidthConstraint() const { return userNameWidthConstraint_.lock(); }
    void setUserNameWidthConstraint(const std::shared_ptr<ui::LayoutConstraint>& v) { userNameWidthConstraint_ = v; }
    std::shared_ptr<ui::Button> commentReplay() const { return commentReplay_.lock(); }
    void setCommentReplay(const std::shared_ptr<ui::Button>& v) { commentReplay_ = v; }

protected:
    double extraTitleWidth() const override { return 1; }

private:
    std::weak_ptr<ui::Button> headButton_, commentReplay_;
    std::weak_ptr<ui::Label> userName_;
    std::weak_ptr<ui::LayoutConstraint> userNameWidthConstraint_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    LongPressAction longPressAction_;
};
