#pragma once

#include "app/activity/TQActivityCommentCellBase.h"

// A comment of the current user: avatar on the right, the bubble to its left, no name and
// no buttons.
class TQActivityCommentSelfTableViewCell : public TQActivityCommentCellBase {
public:
    static constexpr const char* kClassName = "TQActivityCommentSelfTableViewCell";
    TQActivityCommentSelfTableViewCell() : TQActivityCommentCellBase(kClassName) {}

    static std::shared_ptr<TQActivityCommentSelfTableViewCell> commentSelfCellInit();
    static void registerNib();

    void fillWithViewModel(const TQActivityCommentViewModel& model, double bubbleWidth) { fillCommon(model, bubbleWidth); }
    void layoutSubviews() override;

protected:
    double extraTitleWidth() const override { return 0; }
};
