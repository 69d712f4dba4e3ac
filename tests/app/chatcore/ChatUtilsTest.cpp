/*
 * Runs the CDUtils helpers inside a test application and reads their effects back through shared
 * objects: the alert stack, Settings, UserDefaults, the current Device and the application's
 * network indicator. Since that state outlives a single call, a test that looks at the top alert
 * again first dismisses the earlier one and lets time pass with runFor. The fixture installs the
 * app's server code, which the download test reaches through the embedded service's own base URL.
 * Error helpers are checked both with an error and with std::nullopt.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/service/chat/CDUtils.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/foundation/Paths.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/control/RefreshControl.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/view/Window.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ChatUtilsTest : public testenv::Test {
protected:
    // GoogleTest builds the fixture before calling SetUp, so the server code is registered before
    // SetUp or a test body can ask for the embedded service.
    ChatUtilsTest() { backend::setEmbeddedServerCode(servercode::appServerCode()); }
};

struct AlertCase {
    const char* name;
    fnd::Error error;
    // Complete text the alert must carry; it is compared for equality, not searched for.
    std::string shown;
};

TEST_F(ChatUtilsTest, AlertErrorChoosesItsMessageByCodeThenDomain) {
    // The first row fits both rules, code 5 and the URL domain, and expects the chat message, so
    // the code has to be tested before the domain. The last two rows show the fallback text: the
    // quoted part appears only when the error carries a description.
    const AlertCase cases[] = {
        {"code 5 beats the URL domain", fnd::Error(5, fnd::kUrlErrorDomain, "offline"), "未能连接聊天服务"},
        {"code 5 of any domain", fnd::Error(5, "ImErrorDomain", "closed"), "未能连接聊天服务"},
        {"URL domain", fnd::Error(fnd::url_error::kNotConnected, fnd::kUrlErrorDomain, "offline"), "网络连接发生错误"},
        {"other error: its whole description", fnd::Error(101, "BackendErrorDomain", "no such record"),
         "Error Domain=BackendErrorDomain Code=101 \"no such record\""},
        {"other error without a text", fnd::Error(-3, "ImErrorDomain"), "Error Domain=ImErrorDomain Code=-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CDUtils::alertError(c.error));
        auto alert = ui::AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.shown);
        EXPECT_FALSE(alert->title().has_value());
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "好的");
        // Without this the next round could find this alert on top and compare the wrong message.
        alert->dismissWithClickedButtonIndex(0, false);
        runFor(0.1);
    }
}

TEST_F(ChatUtilsTest, NoErrorShowsNothing) {
    // The two results point opposite ways: alertError answers whether it showed something,
    // filterError whether the caller may go on. No error therefore gives false from the first and
    // true from the second.
    EXPECT_FALSE(CDUtils::alertError(std::nullopt));
    EXPECT_TRUE(CDUtils::filterError(std::nullopt));
    int ran = 0;
    CDUtils::filterError(std::nullopt, [&] { ++ran; });
    CDUtils::logError(std::nullopt, [&] { ++ran; });
    CDUtils::filterError(std::nullopt, nullptr);
    // One run comes from filterError and one from logError; the call with a null callback is
    // accepted and adds none.
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(ui::AlertView::topAlert(), nullptr);
}

TEST_F(ChatUtilsTest, FilterErrorShowsTheErrorAndDropsTheCallback) {
    int ran = 0;
    EXPECT_FALSE(CDUtils::filterError(fnd::Error(7, "X", "broken")));
    CDUtils::filterError(fnd::Error(7, "X", "broken"), [&] { ++ran; });
    CDUtils::logError(fnd::Error(7, "X", "broken"), [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    // Two alerts for two filterError calls, one per overload: a second error does not replace the
    // first, and logError is expected to add no alert.
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 2u);
}

TEST_F(ChatUtilsTest, Md5MatchesKnownVectors) {
    // The digest is taken over the encoded bytes of the text, which the non-ASCII row checks, and
    // is written as 32 lowercase hex digits.
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
    };
    for (const auto& [text, digest] : vectors) EXPECT_EQ(CDUtils::md5OfString(text), digest) << text;
}

TEST_F(ChatUtilsTest, UuidIs24LettersOrDigitsAndDiffers) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = CDUtils::uuid();
        ASSERT_EQ(id.size(), 24u);
        // The cast matters: std::isalnum is undefined for a negative char value other than EOF.
        for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
        seen.insert(id);
    }
    // A set drops duplicates, so a size of 200 after 200 draws means that no id came twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(ChatUtilsTest, NumericComparisonOrdersDigitRunsAsNumbers) {
    // Character by character, "1.10" would sort before "1.9" because '1' is less than '9'; read as
    // numbers, 10 is greater than 9. By the same reading "01" equals "1", and a version that is a
    // prefix of another sorts first.
    EXPECT_LT(CDUtils::compareNumeric("1.9", "1.10"), 0);
    EXPECT_GT(CDUtils::compareNumeric("2.0", "1.10"), 0);
    EXPECT_EQ(CDUtils::compareNumeric("1.01", "1.1"), 0);
    EXPECT_LT(CDUtils::compareNumeric("1.0", "1.0.1"), 0);
    EXPECT_EQ(CDUtils::compareNumeric("1.2", "1.2"), 0);
}

TEST_F(ChatUtilsTest, UpgradeRecordsTheVersionAndReportsANewerOne) {
    auto settings = fnd::Settings::shared();
    settings->set(CDUtils::kVersionSetting, "1.9");
    int calls = 0;
    // First run: UserDefaults holds no "version" yet, so there is no old version and this does not
    // count as an upgrade. The call still stores "1.9", which the next two calls receive as the
    // old version.
    CDUtils::upgradeWithBlock([&](bool upgraded, const std::optional<std::string>& oldVersion, const std::string& now) {
        ++calls;
        EXPECT_FALSE(upgraded);
        EXPECT_FALSE(oldVersion.has_value());
        EXPECT_EQ(now, "1.9");
    });
    EXPECT_EQ(fnd::UserDefaults::standard()->string("version"), "1.9");

    CDUtils::upgradeWithBlock([&](bool upgraded, const std::optional<std::string>& oldVersion, const std::string&) {
        ++calls;
        EXPECT_FALSE(upgraded);
        EXPECT_EQ(oldVersion.value_or(""), "1.9");
    });

    settings->set(CDUtils::kVersionSetting, "1.10");
    // The step from 1.9 to 1.10 is an upgrade only when compared numerically; as plain text the
    // new version would look older.
    CDUtils::upgradeWithBlock([&](bool upgraded, const std::optional<std::string>& oldVersion, const std::string& now) {
        ++calls;
        EXPECT_TRUE(upgraded);
        EXPECT_EQ(oldVersion.value_or(""), "1.9");
        EXPECT_EQ(now, "1.10");
    });
    EXPECT_EQ(fnd::UserDefaults::standard()->string("version"), "1.10");
    // Expectations inside a block that never runs would pass unnoticed, so the counter proves that
    // each of the three calls ran its block.
    EXPECT_EQ(calls, 3);
}

TEST_F(ChatUtilsTest, ImagesAreDrawnAtTheAskedSize) {
    auto source = ui::Image::filled({10, 10}, 1, ui::Color::red());
    // A 10 x 10 source asked for at 40 x 20 comes out at exactly that size, so the proportions are
    // not kept.
    auto resized = CDUtils::resizeImage(*source, {40, 20});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size().width, 40);
    EXPECT_EQ(resized->size().height, 20);
    EXPECT_NEAR(resized->colorAt(40, 20).r, 1, 0.01);

    auto rounded = CDUtils::roundImage(*source, {40, 40}, 10);
    ASSERT_TRUE(rounded);
    EXPECT_LT(rounded->colorAt(0, 0).a, 0.1);  // the corner is cut away
    EXPECT_NEAR(rounded->colorAt(40, 40).a, 1, 0.01);
}

TEST_F(ChatUtilsTest, IndicatorsShowAndHide) {
    auto view = std::make_shared<ui::View>();
    view->setFrame(ui::Rect{{0, 0}, {320, 400}});
    auto indicator = CDUtils::showIndicatorAtView(view);
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->superview(), view);
    EXPECT_EQ(indicator->center().x, 160);
    // The indicator is centred across (320 / 2 = 160) but sits 50 above the view's vertical middle
    // of 200.
    EXPECT_EQ(indicator->center().y, 150);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_FALSE(indicator->isHidden());
    indicator->stopAnimating();

    CDUtils::showNetworkIndicator();
    EXPECT_TRUE(ui::Application::shared()->isNetworkActivityIndicatorVisible());
    CDUtils::hideNetworkIndicatorAndAlertError(fnd::Error(1, "X", "boom"));
    EXPECT_FALSE(ui::Application::shared()->isNetworkActivityIndicatorVisible());
    ASSERT_TRUE(ui::AlertView::topAlert());
    EXPECT_EQ(ui::AlertView::topAlert()->message(), "Error Domain=X Code=1 \"boom\"");
}

TEST_F(ChatUtilsTest, Int64TextRoundTrips) {
    // This value needs more than 32 bits, so a narrowing on either side of the round trip would
    // show.
    EXPECT_EQ(CDUtils::strOfInt64(1449993600123), "1449993600123");
    EXPECT_EQ(CDUtils::int64OfStr("1449993600123"), 1449993600123);
    // Text that is no number yields 0, so a caller cannot tell it from a real "0".
    EXPECT_EQ(CDUtils::int64OfStr("x"), 0);
}

// A screen that takes what the picker hands back.
struct PickingScreen : ui::ViewController, media::ImagePickerControllerDelegate {};

TEST_F(ChatUtilsTest, ThePhotoPickerComesOnlyWhenTheLibraryHasSomethingToOffer) {
    auto window = std::make_shared<ui::Window>();
    auto screen = std::make_shared<PickingScreen>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    runFor(0.1);

    // No library on this device: the alert, nothing presented.
    fnd::Settings::shared()->set("photo_library", env.root() + "/no-such-folder");
    CDUtils::pickImageFromPhotoLibraryAtController(screen);
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "no image picker available");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    alert->dismissWithClickedButtonIndex(0, false);
    runFor(0.1);

    std::string library = env.root() + "/photos";
    ASSERT_FALSE(fnd::paths::ensureDirectory(library));
    ui::Image::filled({40, 20}, 1, ui::Color::red())->writePNG(library + "/photo.png");
    // The setting changes between two calls on the same screen, so the helper has to look at the
    // library anew on each call.
    fnd::Settings::shared()->set("photo_library", library);
    CDUtils::pickImageFromPhotoLibraryAtController(screen);
    // Gives the presentation time to take place before the presented controller is read.
    runFor(0.5);
    auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), media::ImagePickerSourceType::PhotoLibrary);
    EXPECT_EQ(picker->mediaTypes(),
              media::ImagePickerController::availableMediaTypesForSourceType(media::ImagePickerSourceType::PhotoLibrary));
    EXPECT_TRUE(picker->allowsEditing());
    // PickingScreen has two bases, so the screen is converted to its delegate base before the
    // pointers are compared.
    EXPECT_EQ(picker->delegate(), std::static_pointer_cast<media::ImagePickerControllerDelegate>(screen));
    EXPECT_EQ(ui::AlertView::topAlert(), nullptr);

    CDUtils::pickImageFromPhotoLibraryAtController(nullptr);  // no screen: told, nothing shown
    ASSERT_TRUE(ui::AlertView::topAlert());
    ui::AlertView::topAlert()->dismissWithClickedButtonIndex(0, false);
    runFor(0.1);
}

TEST_F(ChatUtilsTest, MarginsAndRefreshControls) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "cell");
    CDUtils::setCellMarginsZero(cell);
    EXPECT_EQ(cell->layoutMargins(), (ui::EdgeInsets{0, 0, 0, 0}));
    CDUtils::setCellMarginsZero(nullptr);

    struct Case {
        const char* version;
        ui::EdgeInsets separator, margins;
    };
    const ui::EdgeInsets zero{0, 0, 0, 0};
    // The behaviour switches at version 8: below it the separator inset becomes zero and the
    // margins read 8, from it on the margins become zero and the separator keeps a 15. The 10.3
    // row catches a textual comparison, which would place "10.3" before "8.0".
    const Case cases[] = {
        {"7.1", zero, ui::EdgeInsets{8, 8, 8, 8}},
        {"8.0", ui::EdgeInsets{0, 15, 0, 0}, zero},
        {"10.3", ui::EdgeInsets{0, 15, 0, 0}, zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The device is shared, so the version is set before the table is made and stays in force
        // until the next round changes it.
        ui::Device::currentDevice()->setSystemVersion(c.version);
        auto table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 480));
        CDUtils::setTableViewMarginsZero(table);
        EXPECT_EQ(table->separatorInset(), c.separator);
        EXPECT_EQ(table->layoutMargins(), c.margins);
    }
    CDUtils::setTableViewMarginsZero(nullptr);

    auto refresh = std::make_shared<ui::RefreshControl>();
    refresh->beginRefreshing();
    CDUtils::stopRefreshControl(refresh);
    EXPECT_FALSE(refresh->isRefreshing());
    CDUtils::stopRefreshControl(std::make_shared<ui::View>());  // anything else: ignored
    CDUtils::stopRefreshControl(nullptr);
}

TEST_F(ChatUtilsTest, ADownloadThatIsNotAnsweredWithSuccessWritesNothing) {
    auto service = backend::embeddedService();
    ASSERT_TRUE(service);
    // Both failures aim at the same path: first the server answers 404, then it cannot be reached
    // at all. Neither may leave a file behind, not even one holding the error answer.
    std::string path = env.root() + "/download";
    CDUtils::downloadWithUrl(service->config().baseUrl + "/files/no-such-file", path);  // 404
    EXPECT_FALSE(fnd::paths::fileExists(path));
    service->faults().setUnreachable(true);
    CDUtils::downloadWithUrl(service->config().baseUrl + "/files/no-such-file", path);
    EXPECT_FALSE(fnd::paths::fileExists(path));
}

}  // namespace
