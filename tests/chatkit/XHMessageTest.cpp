/*
 * Pins down what a message record carries through three steps: being made by an initialiser, being
 * copied, and being archived and read back. The copy test dresses each record with fields set
 * after construction, then expects the copy to hold its type's content with the dressed fields
 * back at their starting values. The archive test expects a different mix: content, sender, time
 * and avatar survive whatever the type, while type, side, status and attributes fall back to
 * defaults.
 */
#include <gtest/gtest.h>

#include "app/chatkit/XHMessage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using XHMessageTest = testenv::Test;

// The half is exact in binary floating point, so timestamps can be compared for equality, and a
// step that cut them to whole numbers would show.
const fnd::Date kWhen{1449993600.5};

// A scale other than 1 lets the archive test see that the scale itself survives.
ui::ImagePtr picture(ui::Color c) { return ui::Image::filled({4, 4}, 2, c); }

// A record of each media type, made by its initialiser and then given the fields a chat
// room sets afterwards (side, status, avatar, gender, flags, headwear, attributes).
std::shared_ptr<XHMessage> dressed(std::shared_ptr<XHMessage> m) {
    // These values differ from what an initialiser leaves (sending side, sending status, gender 0,
    // no attribute), so a field that slips through a copy or an archive is noticed.
    m->setBubbleMessageType(XHBubbleMessageTypeReceiving);
    m->setStatus(XHMessageSendStatusDelivered);
    m->setAvatorUrl("http://files.test/a.png");
    m->setAvator(picture(ui::Color::red()));
    m->setGender(1);
    m->setIsSpecial(true);
    m->setAvatarTag("crown");
    m->setAvatarTagEndDate("2015-12-14 00:00:00");
    m->setAttribute(fnd::Dictionary{{"hasChoosed", false}});
    // The record is changed in place and handed back, so the result is the same object that came
    // in.
    return m;
}

TEST_F(XHMessageTest, InitialisersSetTheirTypeAndContentOnly) {
    auto text = XHMessage::initWithText("", "小鱼", kWhen);
    EXPECT_EQ(text->messageMediaType(), XHMessageMediaTypeText);  // empty text is still a text
    EXPECT_EQ(text->bubbleMessageType(), XHBubbleMessageTypeSending);
    EXPECT_EQ(text->status(), XHMessageSendStatusSending);
    EXPECT_EQ(text->gender(), 0);
    EXPECT_FALSE(text->attribute().has_value());
    EXPECT_FALSE(text->isRead());

    // A voice record counts as read unless the last argument says otherwise, while the text above
    // starts unread.
    EXPECT_TRUE(XHMessage::initWithVoicePath("/v", "", "3", "s", kWhen)->isRead());
    EXPECT_FALSE(XHMessage::initWithVoicePath("/v", "", "3", "s", kWhen, false)->isRead());
    EXPECT_EQ(XHMessage::initWithEmotionPath("/e.gif", "s", kWhen)->messageMediaType(), XHMessageMediaTypeEmotion);
    // The photo may be null; the type comes from the initialiser used, not from which fields are
    // filled.
    auto where = XHMessage::initWithLocalPositionPhoto(nullptr, "西湖", media::Location{{30.25, 120.16}}, "s", kWhen);
    EXPECT_EQ(where->messageMediaType(), XHMessageMediaTypeLocalPosition);
    EXPECT_EQ(where->location()->coordinate.latitude, 30.25);
}

TEST_F(XHMessageTest, CopyKeepsTheTypesContentAndStartsAllElseOver) {
    struct Case {
        const char* name;
        std::shared_ptr<XHMessage> original;
        // Checks the fields that belong to one media type; what holds for all types is checked in
        // the loop.
        std::function<void(const XHMessage&)> content;
    };
    auto photo = picture(ui::Color::blue());
    std::vector<Case> cases = {
        {"text", XHMessage::initWithText("你好 :smile:", "甲", kWhen),
         [](const XHMessage& m) { EXPECT_EQ(m.text(), "你好 :smile:"); }},
        {"photo", XHMessage::initWithPhoto(photo, "http://t/1", "http://o/1", "甲", kWhen),
         [&](const XHMessage& m) {
             // The copy shares the original's image instead of duplicating its pixels.
             EXPECT_EQ(m.photo(), photo);
             EXPECT_EQ(m.thumbnailUrl(), "http://t/1");
             EXPECT_EQ(m.originPhotoUrl(), "http://o/1");
         }},
        {"video", XHMessage::initWithVideoConverPhoto(photo, "/v.mp4", "http://v/1", "甲", kWhen),
         [&](const XHMessage& m) {
             EXPECT_EQ(m.videoConverPhoto(), photo);
             EXPECT_EQ(m.videoPath(), "/v.mp4");
             EXPECT_EQ(m.videoUrl(), "http://v/1");
         }},
        {"unread voice", XHMessage::initWithVoicePath("/a.aac", "http://a/1", "7", "甲", kWhen, false),
         [](const XHMessage& m) {
             EXPECT_EQ(m.voicePath(), "/a.aac");
             EXPECT_EQ(m.voiceUrl(), "http://a/1");
             EXPECT_EQ(m.voiceDuration(), "7");
             EXPECT_TRUE(m.isRead());  // a copy is made by the initialiser that marks it read
         }},
        {"emotion", XHMessage::initWithEmotionPath("/e.gif", "甲", kWhen),
         [](const XHMessage& m) { EXPECT_EQ(m.emotionPath(), "/e.gif"); }},
        {"location",
         XHMessage::initWithLocalPositionPhoto(photo, "西湖", media::Location{{30.25, 120.16}}, "甲", kWhen),
         [&](const XHMessage& m) {
             EXPECT_EQ(m.localPositionPhoto(), photo);
             EXPECT_EQ(m.geolocations(), "西湖");
             EXPECT_EQ(m.location()->coordinate.longitude, 120.16);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = dressed(c.original);
        auto copy = original->copy();
        ASSERT_TRUE(copy);
        // It has to be a new object, or the reset fields checked below would have been wiped from
        // the original too.
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->messageMediaType(), original->messageMediaType());
        EXPECT_EQ(copy->sender(), "甲");
        EXPECT_EQ(copy->timestamp(), kWhen);
        c.content(*copy);
        EXPECT_EQ(copy->bubbleMessageType(), XHBubbleMessageTypeSending);
        EXPECT_EQ(copy->status(), XHMessageSendStatusSending);
        EXPECT_EQ(copy->avatorUrl(), "");
        EXPECT_FALSE(copy->avator());
        EXPECT_EQ(copy->gender(), 0);
        EXPECT_FALSE(copy->isSpecial());
        EXPECT_EQ(copy->avatarTag(), "");
        EXPECT_FALSE(copy->attribute().has_value());
    }
    auto odd = XHMessage::initWithText("x", "甲", kWhen);
    // 6 matches none of the six types in the table, so there is no initialiser to copy with and
    // the result is null. Callers that copy must be ready for that.
    odd->setMessageMediaType(6);
    EXPECT_EQ(odd->copy(), nullptr);
}

TEST_F(XHMessageTest, TheArchiveKeepsTheEighteenContentFieldsOnly) {
    auto photo = picture(ui::Color::green());
    auto m = dressed(XHMessage::initWithPhoto(photo, "http://t/1", "http://o/1", "甲", kWhen));
    // Text, voice length and place do not belong to a photo record; they are set to show that the
    // archive stores content fields whatever the type.
    m->setText("说明");
    m->setVoiceDuration("4");
    m->setGeolocations("西湖");
    m->setLocation(media::Location{{30.25, 120.16}, 12, 1449990000});
    // Failed is not the starting status, so finding Sending after the round trip proves the status
    // was left out.
    m->setStatus(XHMessageSendStatusFailed);

    auto bytes = m->archivedData();
    ASSERT_TRUE(bytes);
    auto back = XHMessage::fromArchivedData(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), "说明");
    EXPECT_EQ(back->thumbnailUrl(), "http://t/1");
    EXPECT_EQ(back->originPhotoUrl(), "http://o/1");
    EXPECT_EQ(back->voiceDuration(), "4");
    EXPECT_EQ(back->geolocations(), "西湖");
    // Compared whole, so the values beside the coordinate have to survive too.
    EXPECT_EQ(back->location(), m->location());
    EXPECT_EQ(back->avatorUrl(), "http://files.test/a.png");
    EXPECT_EQ(back->sender(), "甲");
    EXPECT_EQ(back->timestamp(), kWhen);
    ASSERT_TRUE(back->photo());
    // Unarchiving builds a new image, so size and scale are compared here, not the pointer as in
    // the copy test.
    EXPECT_EQ(back->photo()->pixelWidth(), photo->pixelWidth());
    EXPECT_EQ(back->photo()->scale(), 2);
    ASSERT_TRUE(back->avator());
    // Not archived: type, side, status and this application's fields.
    EXPECT_EQ(back->messageMediaType(), XHMessageMediaTypeText);
    EXPECT_EQ(back->bubbleMessageType(), XHBubbleMessageTypeSending);
    EXPECT_EQ(back->status(), XHMessageSendStatusSending);
    EXPECT_EQ(back->gender(), 0);
    EXPECT_FALSE(back->attribute().has_value());
    EXPECT_EQ(back->avatarTag(), "");

    // Damaged bytes give nothing.
    fnd::Data broken(bytes->begin(), bytes->begin() + static_cast<long>(bytes->size() / 2));
    EXPECT_EQ(XHMessage::fromArchivedData(broken), nullptr);
    // Empty input takes the same way out as damaged input: null, not a blank record.
    EXPECT_EQ(XHMessage::fromArchivedData({}), nullptr);
}

}  // namespace
