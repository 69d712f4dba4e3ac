/*
 * Checks two things against the in-process backend: which user the device's installation record
 * names as its owner, and how the activity root screen stores and announces its filter choices.
 * The owner tests change the current installation, call the claim or release function, let a
 * second pass for the save, and then read the record back through a separate object, so a value
 * held only on the device cannot satisfy them. The filter test drives the segmented controls by
 * events and watches the shared parameters, the notifications and the panel's frame.
 */
#include <gtest/gtest.h>

#include "app/activity/TQActivityRootViewController.h"
#include "app/service/TQInstallationOwner.h"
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
    // Claiming reports whether it changed anything: a missing or foreign owner gives true, the
    // current user's own entry gives false. The stored owner must be the current user after each
    // of the three rows.
    const Case cases[] = {{Before::Absent, true}, {Before::Same, false}, {Before::Other, true}};
    auto other = signUp("previous");
    backend::BackendUser::logOut();
    auto me = signUp("current");
    // The password repeats the rule of signUp, "secret-" plus the name. A failed ASSERT leaves
    // only this lambda, not the test.
    auto signIn = [](const std::string& name) { ASSERT_TRUE(backend::BackendUser::logIn(name, "secret-" + name).ok()); };
    for (const auto& c : cases) {
        auto installation = backend::PushInstallation::currentInstallation();
        if (c.before == Before::Absent) {
            installation->removeObjectForKey("owner");
            ASSERT_TRUE(installation->save().ok());
        } else if (c.before == Before::Same) {
            installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(me)));
            ASSERT_TRUE(installation->save().ok());
        } else {
            // The account switch: the previous user named himself on this device, then the
            // current one signed in without the previous one signing out in the settings.
            backend::BackendUser::logOut();
            // The signed-in user has to be the previous one while the owner is set, because the
            // owner is taken from currentUser().
            signIn("previous");
            installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(
                                           backend::BackendUser::currentUser())));
            ASSERT_TRUE(installation->save().ok());
            backend::BackendUser::logOut();
            signIn("current");
        }
        EXPECT_EQ(TQClaimInstallationOwner(), c.changes);
        runFor(1);
        // This object starts with nothing but the id, so the owner below can only come from the
        // fetch.
        auto stored = backend::BackendObject::withoutData("_Installation", installation->objectId());
        ASSERT_TRUE(stored->fetch().ok());
        auto owner = stored->getPointer("owner");
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->objectId(), me->objectId());
    }
    (void)other;
}

// Signing out in the settings takes the owner away, so the device hears no more of the user's
// pushes; the next user to sign in claims it. An installation the service holds without an
// owner (cleared from an older store) is claimed again once the app reads it back.
TEST_F(OwnerTest, SigningOutReleasesAndReadingBackClaimsAgain) {
    auto me = signUp("leaving");
    ASSERT_TRUE(TQClaimInstallationOwner());
    runFor(1);
    auto installation = backend::PushInstallation::currentInstallation();
    // Answers an empty string when the stored record has no owner, which lets the checks below
    // compare ids directly.
    auto storedOwner = [&]() -> std::string {
        auto stored = backend::BackendObject::withoutData("_Installation", installation->objectId());
        EXPECT_TRUE(stored->fetch().ok());
        auto owner = stored->getPointer("owner");
        return owner ? owner->objectId() : "";
    };
    EXPECT_EQ(storedOwner(), me->objectId());
    EXPECT_TRUE(TQReleaseInstallationOwner());
    runFor(1);
    EXPECT_EQ(storedOwner(), "");
    // The owner is already gone, so a second release has nothing to change and answers false.
    EXPECT_FALSE(TQReleaseInstallationOwner());
    backend::BackendUser::logOut();

    auto next = signUp("arriving");
    EXPECT_TRUE(TQClaimInstallationOwner());
    runFor(1);
    EXPECT_EQ(storedOwner(), next->objectId());

    // The service lost the owner; the device still believes it.
    ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "_Installation"}, {"objectId", installation->objectId()},
                                                           {"changes", {{"owner", {{"__op", "Delete"}}}}}})
                    .ok());
    // The claim goes by the device's copy, which still names this user, so it sees nothing to do.
    // The fetch below brings in the loss, and the same call then claims again.
    EXPECT_FALSE(TQClaimInstallationOwner());
    ASSERT_TRUE(installation->fetch().ok());
    EXPECT_TRUE(TQClaimInstallationOwner());
    runFor(1);
    EXPECT_EQ(storedOwner(), next->objectId());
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
    // Both observers write into local vectors by reference, so they are removed below before the
    // test returns.
    center->addObserver(this, TQActivityViewController::kSelectGenderNotification,
                        [&](const fnd::Notification& n) { genders.push_back(n.userInfo["gender"].asInt()); });
    center->addObserver(this, TQActivityViewController::kSelectSpecialNotification,
                        [&](const fnd::Notification& n) { specials.push_back(n.userInfo["special"].asInt()); });
    struct Case {
        long index;
        const char* stored;
        int64_t code;
    };
    // The setting keeps the segment index as text, while the notification carries a different
    // code: index 2 posts 1, index 1 posts 0 and index 0 posts 2. Both controls share this
    // mapping. Starting at 2 makes the first row a real change from the initial 0.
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
    // The argument picks the state: 2 opened the panel above, 1 closes it. The controls are
    // checked before the animation runs, the height and the boundary after it.
    root->showSelectView(1);
    EXPECT_TRUE(root->segment1()->isHidden());
    EXPECT_TRUE(root->segment2()->isHidden());
    runFor(0.5);
    EXPECT_EQ(root->selectView()->frame().height(), 0);
    EXPECT_TRUE(root->boundary()->isHidden());
}

}  // namespace
