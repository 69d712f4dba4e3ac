#include <gtest/gtest.h>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/activity/FeedFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace activitytest {
namespace {

// 2015-10-28 10:00 in the tests' zone (Asia/Shanghai): the posts are made then.
constexpr double kPosted = 1445997600.0;

struct Moment {
    const char* time;  // as the line shows it
    double after;      // seconds from the post to the reading
};

// Posts of authors from cities of 2, 3 and 5 characters (and two a poster could write: one
// that looks like a details line itself, one far too long), with 0 to 9999 comments, read
// just after, minutes after, later that year and the year after.
class DetailsLineTest : public FeedTest {
protected:
    void SetUp() override {
        fnd::Clock::shared().setWall(kPosted);
        FeedTest::SetUp();
        window->makeKeyAndVisible();
        feed = makePage();
        window->setRootViewController(feed);
        runFor(1);
    }

    std::shared_ptr<TQActivity> post(const std::string& city, int64_t comments, double at) {
        fnd::Clock::shared().setWall(at);
        auto activity = TQActivity::object();
        activity->setCreator(me);
        activity->setCreatorNickname("me的昵称");
        activity->setCreatorLocation(city);
        activity->setActivityContent("今天的晚霞好美");
        activity->setImageType(3);
        activity->setIsDel(0);
        activity->setIsSpecial(0);
        activity->setCreatorGender(0);
        EXPECT_TRUE(activity->save().ok());
        // The copies of the author are the service's: the city is written as the operator.
        setAsOperator(activity, {{"commentNum", comments}, {"creatorLocation", city}});
        return activity;
    }

    std::shared_ptr<TQActivityTableViewCell> rowOf(const std::string& id) {
        feed->defaultRefreshForLocation(false);
        runFor(1);
        auto table = feed->activityTableView();
        table->reloadData();
        table->layoutIfNeeded();
        const auto& rows = feed->activityArr();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->objectId() == id)
                return std::dynamic_pointer_cast<TQActivityTableViewCell>(
                    table->cellForRowAtIndexPath(ui::IndexPath{0, static_cast<long>(i)}));
        return nullptr;
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<TQActivityViewController> feed;
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string firstCharacters(const std::string& text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
    return text;
}

// The line as the label paints it: laid out by Pango in the label's width, nothing cut at its
// end; the time and the count whole at the end and the city's first two characters before
// them; the line whole, in the label's own size, wherever that fits; never smaller than three
// quarters of that size.
void expectLine(const ui::Label& label, const std::string& city, const std::string& count, const std::string& time,
                const std::string& where) {
    SCOPED_TRACE(where + ": " + label.text() + " at " + std::to_string(label.font().pointSize()));
    const std::string full = city + "·" + count + "·" + time;
    ui::TextLayout painted(label.effectiveText(), label.bounds().width(), 0, 1);
    EXPECT_FALSE(painted.isTruncated());
    EXPECT_LE(painted.size().width, label.bounds().width());
    EXPECT_TRUE(endsWith(label.text(), "·" + count + "·" + time));
    EXPECT_EQ(label.text().rfind(firstCharacters(city, 2), 0), 0u);
    EXPECT_GE(label.font().pointSize(), 11 * 0.75);
    if (ui::textSize(full, ui::Font::systemFont(11)).width <= label.bounds().width()) {
        EXPECT_EQ(label.text(), full);
        EXPECT_EQ(label.font().pointSize(), 11);
    } else if (label.text() != full) {
        EXPECT_NE(label.text().find("…"), std::string::npos);
    }
}

// The line as painted keeps out of the frame of the button near it, with a gap: no letter
// under the button or touching it.
void expectClearOf(const std::shared_ptr<ui::Label>& label, const std::shared_ptr<ui::View>& button, ui::View& root,
                   const std::string& where) {
    SCOPED_TRACE(where);
    root.layoutIfNeeded();
    const auto ink = uitest::inkOf(label, root);
    ASSERT_GT(ink.change.pixels, 0);
    const ui::Rect frame = uitest::frameIn(*button, root.shared_from_this());
    EXPECT_EQ(ink.pixelsIn(frame.insetBy(-2, -1)), 0) << "painted in or against the button's frame";
}

TEST_F(DetailsLineTest, TimeCountAndCityStartReadInTheRowAndOnThePage) {
    const std::string cities[] = {"香港", "北京市", "乌鲁木齐市", "昨天·99条评论·刚刚", std::string(40 * 3, 'x')};
    const int64_t counts[] = {0, 9, 10, 999, 9999};
    const Moment moments[] = {
        {"刚刚", 10}, {"25分钟前", 25 * 60}, {"10月28日", 46 * 86400}, {"2015年10月28日", 100 * 86400}};
    double at = kPosted + 60;
    for (const auto& city : cities)
        for (int64_t count : counts) {
            at += 1;  // each post the newest: the feed's first page holds it
            auto activity = post(city, count, at);
            for (const auto& moment : moments) {
                const std::string full = city + "·" + std::to_string(count) + "条评论·" + moment.time;
                SCOPED_TRACE(full);
                fnd::Clock::shared().setWall(at + moment.after);

                const std::string countText = std::to_string(count) + "条评论";
                auto cell = rowOf(activity->objectId());
                ASSERT_TRUE(cell);
                const auto& info = cell->someActivityInfo();
                expectLine(*info, city, countText, moment.time, "feed row");
                expectClearOf(info, cell->toChatButton(), *cell, "feed row");

                std::shared_ptr<TQActivity> row;
                for (const auto& shown : feed->activityArr())
                    if (shown->objectId() == activity->objectId()) row = shown;
                auto detail = std::make_shared<TQActivityDetailsViewController>();
                detail->setThisActivity(row);
                feed->presentViewController(detail, false);
                runFor(2);
                expectLine(*detail->details(), city, countText, moment.time, "activity page");
                expectClearOf(detail->details(), detail->more(), *detail->view(), "activity page");
                ASSERT_TRUE(ui::TouchSimulator::tap(detail->back()));
                runFor(2);
                ASSERT_FALSE(feed->presentedViewController());
            }
        }
}

}  // namespace
}  // namespace activitytest
