/*
 * Builds a fixed conversation as rows ready to show, each pairing a message with whether its
 * timestamp is displayed. The side helper gives a new message its bubble side, gender and status
 * in one call, and extra attributes are set afterwards where a row needs them.
 */
#include "tests/chatkit/ChatCellGallery.h"

namespace chatkittest {

namespace {

// Returns the same message it was given, so a row can be built in one expression. In the gallery
// side 1 goes with "小鱼" and side 0 with "我", and the four statuses 0 to 3 all occur on side 0.
XHMessagePtr side(XHMessagePtr m, int64_t bubbleSide, int64_t gender, int64_t status) {
    m->setBubbleMessageType(bubbleSide);
    m->setGender(gender);
    m->setStatus(status);
    return m;
}

}  // namespace

std::vector<GalleryRow> chatGallery() {
    const fnd::Date when{1449993600};
    std::vector<GalleryRow> rows;
    auto hello = side(XHMessage::initWithText("你好呀，今天的雪下得真大 ❄", "小鱼", when), 1, 1, 2);
    hello->setAvatarTag("crown");
    // Lies far ahead, so the tag's end is not reached when the gallery is shown.
    hello->setAvatarTagEndDate("2099-01-01 00:00:00");
    rows.push_back({hello, true});
    rows.push_back({side(XHMessage::initWithText("是啊！一起去西湖看雪吧，地址在这里 http://hz.example/xihu 电话13800138000", "我", when), 0, 0, 1), false});
    auto reveal = side(XHMessage::initWithText("跟你聊的很开心，想要更了解你，可以请你现身吗？", "小鱼", when), 1, 1, 2);
    reveal->setAttribute(fnd::Dictionary{{"hasChoosed", false}});
    reveal->setIsSpecial(true);
    reveal->setAvator(ui::Image::named("card_figure_3"));
    rows.push_back({reveal, false});
    // Gender is 1 here but 0 in the other "我" rows; together with the special flag this sets the
    // row apart.
    auto shifted = side(XHMessage::initWithText("我已现身 😄", "我", when), 0, 1, 0);
    shifted->setIsSpecial(true);
    rows.push_back({shifted, false});
    rows.push_back({side(XHMessage::initWithVoicePath("/v1.aac", "", "12", "小鱼", when, false), 1, 1, 2), true});
    rows.push_back({side(XHMessage::initWithVoicePath("/v2.aac", "", "3", "我", when), 0, 0, 3), false});
    auto photo = ui::Image::named("theme_dynamic_2.jpg");
    rows.push_back({side(XHMessage::initWithPhoto(photo, "", "", "我", when), 0, 0, 2), false});
    rows.push_back({side(XHMessage::initWithLocalPositionPhoto(ui::Image::named("theme_channel_5.jpg"), "浙江省杭州市西湖区北山街",
                                                               media::Location{{30.25, 120.16}}, "小鱼", when),
                         1, 1, 2),
                    false});
    rows.push_back({side(XHMessage::initWithText("好的，明天见！👋", "我", when), 0, 0, 2), false});
    rows.push_back({side(XHMessage::initWithText("明天见", "小鱼", when), 1, 1, 2), false});
    return rows;
}

}  // namespace chatkittest
