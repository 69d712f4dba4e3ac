#include <gtest/gtest.h>

#include "app/activity/TQActivityRootViewController.h"
#include "app/activity/TQInstallationOwner.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/app/AppTest.h"

namespace {

class OwnerTest : public apptest::AppTest {};

TEST_F(OwnerTest, TheOwnerFollowsTheSignedInUser) {
    enum class Before { Absent, Same, Other };
    struct Case {
        Before before;
        bool changes;
    };
    const Case cases[] = {{Before::Absent, true}, {Before::Same, false}, {Before::Other, true}};
    auto other = signUp("previous");
    backend::BackendUser::logOut();
    auto me = signUp("current");
    for (const auto& c : cases) {
        auto installation = backend::PushInstallation::currentInstallation();
        if (c.before == Before::Absent) installation->removeObjectForKey("owner");
        else installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(
                                            c.before == Before::Same ? me : other)));
        ASSERT_TRUE(installation->save().ok());
        EXPECT_EQ(TQClaimInstallationOwner(), c.changes);
        runFor(1);
        auto stored = backend::BackendObject::withoutData("_Installation", installation->objectId());
        ASSERT_TRUE(stored->fetch().ok());
        auto owner = stored->getPointer("owner");
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->objectId(), me->objectId());
    }
}

TEST_F(OwnerTest, FilterChoicesAreStoredAndPosted) {
    signUp("me");
    auto root = std::make_shared<TQActivityRootViewController>();
    root->view();
    EXPECT_EQ(root->segment1()->selectedSegmentIndex(), 0);
    EXPECT_EQ(root->segment2()->selectedSegmentIndex(), 0);
    EXPECT_EQ(root->aavc()->queryGender(), 2);
    std::vector<int64_t> genders, specials;
    auto center = fnd::NotificationCenter::defaultCenter();
    center->addObserver(this, TQActivityViewController::kSelectGenderNotification,
                        [&](const fnd::Notification& n) { genders.push_back(n.userInfo["gender"].asInt()); });
    center->addObserver(this, TQActivityViewController::kSelectSpecialNotification,
                        [&](const fnd::Notification& n) { specials.push_back(n.userInfo["special"].asInt()); });
    struct Case {
        long index;
        const char* stored;
        int64_t code;
    };
    const Case cases[] = {{2, "2", 1}, {1, "1", 0}, {0, "0", 2}};
    for (const auto& c : cases) {
        root->segment1()->setSelectedSegmentIndex(c.index);
        root->segment1()->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
        root->segment2()->setSelectedSegmentIndex(c.index);
        root->segment2()->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
        EXPECT_EQ(TQShareParam::shareInstance()->selectGender(), c.stored);
        EXPECT_EQ(TQShareParam::shareInstance()->selectSpecial(), c.stored);
        EXPECT_EQ(genders.back(), c.code);
        EXPECT_EQ(specials.back(), c.code);
    }
    center->removeObserver(this);
    // The panel: open shows the controls after the animation; closing hides them at once.
    root->showSelectView(2);
    EXPECT_TRUE(root->segment1()->isHidden());
    runFor(0.5);
    EXPECT_FALSE(root->segment1()->isHidden());
    EXPECT_EQ(root->selectView()->frame().height(), TQActivityRootViewController::kPanelHeight);
    root->showSelectView(1);
    EXPECT_TRUE(root->segment1()->isHidden());
    EXPECT_TRUE(root->segment2()->isHidden());
    runFor(0.5);
    EXPECT_EQ(root->selectView()->frame().height(), 0);
    EXPECT_TRUE(root->boundary()->isHidden());
}

}  // namespace
