#include "app/viewmodel/TQActivityCommentViewModel.h"

#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQGenderLook.h"
#include "app/viewmodel/TQNameCut.h"
#include "app/viewmodel/TQTimeText.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/text/TextLayout.h"

namespace {

// "回复<name>：" before a reply's text. The quoted name is cut as a name label cuts it, so
// "回复", the name and "：" share one line of the widest comment text (the screen less the
// row's 112 + 24 points, in the comment's font of 15), whatever the name's length.
std::string replyPrefix(const std::string& name) {
    const ui::Font font = ui::Font::systemFont(15);
    const double line = ui::Screen::mainScreen()->bounds().width() - 112 - 24;
    const double room = line - ui::textSize("回复：", font).width;
    return "回复" + tq::nameCutToWidth(name, font, room) + "：";
}

}  // namespace

std::optional<std::string> TQActivityCommentViewModel::shownName(const TQComment& comment) {
    if (comment.isSpecial() == 0) return comment.commentCreatorName();
    auto card = TQShareFunction::defaultFunc()->fetchCardObjectByNo(comment.commentCardNo());
    return TQGenderLook::shapeshiftedName(card ? card->cardName() : std::nullopt, comment.commentCardNumber());
}

TQActivityCommentViewModel TQActivityCommentViewModel::initWithData(const std::shared_ptr<TQComment>& comment) {
    TQActivityCommentViewModel m;
    if (!comment) return m;
    const TQComment& k = *comment;
    std::string me = tq::currentUserId();
    auto author = k.commentCreator();

    m.setIsSpecial(k.isSpecial() != 0);
    m.setIsSelf(author && !me.empty() && author->objectId() == me);

    int64_t gender = k.commentGender();
    m.setAvatarDefaultImage(TQGenderLook::image(TQGenderLook::placeholderAvatarName(gender)));
    m.setCommentGenderIcon(TQGenderLook::image(TQGenderLook::genderIconName(gender)));
    m.setCommentTitle(k.commentTitle());
    m.setCommentTitleIcon(TQGenderLook::stretchableTitleBackground(gender));

    // Later choices override earlier ones: others' comments always show the neutral bubble.
    std::optional<std::string> bubble = TQGenderLook::ownCommentBubbleName(gender);
    if (m.isSpecial()) bubble = "dynamic_comment-box_me_shapeshifting";
    if (!m.isSelf()) bubble = "dynamic_comment-box_others";
    m.setCommentBgImage(TQGenderLook::stretchableBubble(bubble));

    if (m.isSpecial()) {
        auto card = TQShareFunction::defaultFunc()->fetchCardObjectByNo(k.commentCardNo());
        m.setAvatarImageUrl(TQGenderLook::cardFigureName(card ? card->cardNo() : 0));
        m.setCommentSpecialIcon(ui::Image::named("label_shapeshifting-"));
    } else {
        m.setAvatarImageUrl(k.commentAvatarUrl());
    }
    m.setCommentNickname(shownName(k));
    if (m.isSelf()) m.setCommentNickname(std::string("我"));

    std::string content = k.commentContent().value_or("");
    if (auto to = k.toUserName()) content = replyPrefix(*to) + content;
    m.setCommentContent(content);

    // Without a location the line is the time alone.
    std::string ago = tq::timeAgoText(k.createdAt());
    auto location = k.commentLocation();
    m.setCommentDetials(location ? *location + "·" + ago : ago);
    return m;
}
