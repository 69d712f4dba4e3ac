#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

class TQActivityCommentViewModel;

// What the two comment rows share: avatar, gender, title pill, shapeshift icon and the bubble
// with the text and the details line. The bubble's width is set from the page's measuring.
class TQActivityCommentCellBase : public ui::TableViewCell {
public:
    explicit TQActivityCommentCellBase(std::string reuseIdentifier);

    // The title's measured width (+ `extraTitleWidth` of the row kind), 0 without a title.
    void layoutUserTitleLabel(const std::optional<std::string>& title);
    void layoutCommentBgWidthConstraint(double width);
    // Avatar, gender, title, bubble and texts, and the shapeshift icon, from the model.
    void fillCommon(const TQActivityCommentViewModel& model, double bubbleWidth);

#define TQ_OUTLET(Type, name, setter)                               \
    std::shared_ptr<Type> name() const { return name##_.lock(); } \
    void setter(const std::shared_ptr<Type>& v) { name##_ = v; }
    TQ_OUTLET(ui::ImageView, headPhoto, setHeadPhoto)
    TQ_OUTLET(ui::ImageView, gender, setGender)
    TQ_OUTLET(ui::ImageView, userTitleBg, setUserTitleBg)
    TQ_OUTLET(ui::Label, userTitle, setUserTitle)
    TQ_OUTLET(ui::LayoutConstraint, userTitleWidthConstraint, setUserTitleWidthConstraint)
    TQ_OUTLET(ui::ImageView, specialIcon, setSpecialIcon)
    TQ_OUTLET(ui::ImageView, commentBg, setCommentBg)
    TQ_OUTLET(ui::LayoutConstraint, commentBgWidthConstraint, setCommentBgWidthConstraint)
    TQ_OUTLET(ui::Label, commentContent, setCommentContent)
    TQ_OUTLET(ui::Label, commentInfo, setCommentInfo)
#undef TQ_OUTLET

protected:
    // 0 for the own row, 1 for another user's row.
    virtual double extraTitleWidth() const = 0;
    // Builds the shared parts into the content view and connects their outlets.
    void buildCommonParts(double width);
    static std::shared_ptr<ui::LayoutConstraint> widthConstraint(const std::shared_ptr<ui::View>& view, double width);

private:
    std::weak_ptr<ui::ImageView> headPhoto_, gender_, userTitleBg_, specialIcon_, commentBg_;
    std::weak_ptr<ui::Label> userTitle_, commentContent_, commentInfo_;
    std::weak_ptr<ui::LayoutConstraint> userTitleWidthConstraint_, commentBgWidthConstraint_;
};
