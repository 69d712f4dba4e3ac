/*
 * Gives feed tests a filled backend, a signed-in user and a feed page that has already loaded.
 * SetUp has to run before makePage, because the page is handed the bar created there. The page and
 * alert helpers let time run before they return, so a test can check the outcome at once.
 */
#pragma once

#include <sstream>

#include "app/activity/TQActivityViewController.h"
#include "app/service/TQShareParam.h"
#include "app/shell/YVSegmentViewButtonView.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/ui/alert/AlertView.h"
#include "tests/app/AppTest.h"
#include "tools/backend/SampleContent.h"

namespace activitytest {

// The embedded backend filled by the sample command's code (4 accounts, 12 activities),
// and the current user signed in on this device.
class FeedTest : public apptest::AppTest {
protected:
    static constexpr int kSampleUsers = 4;

    void SetUp() override {
        AppTest::SetUp();
        std::ostringstream log;
        // An answer that tests true leaves SetUp here, before me and bar are set.
        ASSERT_FALSE(backendcli::makeSampleContent(service, kSampleUsers, log, &sample));
        me = signUp("me");
        bar = std::make_shared<YVSegmentViewButtonView>(ui::Rect(0, 20, 320, 44));
        bar->setScrollViewSelectedButtonId(TQActivityViewController::kGlobalViewTag);
    }

    std::shared_ptr<TQActivityViewController> makePage(int64_t tag = TQActivityViewController::kGlobalViewTag,
                                                       bool sameCity = false) {
        auto page = std::make_shared<TQActivityViewController>();
        // Tag and bar are in place before view() and the appearance calls, so the page has them
        // from the start.
        page->setViewTag(tag);
        page->setButtonView(bar);
        page->view();
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
        page->defaultRefreshForLocation(sameCity);
        runFor(1);
        return page;
    }

    // Dismisses the alerts up and answers how many there were.
    size_t dismissAlerts() {
        // A local list, so dismissing does not change the count answered.
        auto alerts = ui::AlertView::visibleAlerts();
        for (auto& a : alerts) a->dismissWithClickedButtonIndex(0, false);
        runFor(0.5);
        return alerts.size();
    }

    int64_t pushCount() {
        auto answer = service->handleAsOperator("records.count", backend::Json{{"className", "_Notification"}});
        // An answer without a count reads as 0.
        return answer.body.value("count", int64_t{0});
    }

    backendcli::SampleContentReport sample;
    std::shared_ptr<backend::BackendUser> me;
    std::shared_ptr<YVSegmentViewButtonView> bar;
};

}  // namespace activitytest
