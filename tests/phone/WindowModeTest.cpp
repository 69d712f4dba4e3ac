/*
 * Drives the phone's desktop window with SDL events and checks what reaches the views inside it.
 * The helpers push an event into SDL's queue and call pump(), which makes the host take it;
 * runFor() then advances the clock where a gesture needs time. The tests cover clicks, typing, an
 * alert over a text field, the F8 and F9 keys, repainting and closing. Some of them look at the
 * pixels of host->frame() and not only at the state of the views.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/device/ProximitySensor.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tools/phone/WindowHost.h"

namespace {

class WindowModeTest : public testenv::Test {
protected:
    // The driver is set before the host opens, because SDL reads SDL_VIDEODRIVER when its video
    // part starts. With the dummy driver no display is needed.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        host = phone::WindowHost::open("phone — test", 2, error);
        ASSERT_TRUE(host) << error;
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(ui::Color::whiteColor());
        window->makeKeyAndVisible();
        // The left button covers x 20 to 150 and the right one x 170 to 300, both y 100 to 144.
        // Clicks at (85, 122) and (235, 122) therefore hit their centres.
        for (int i = 0; i < 2; ++i) {
            auto b = std::make_shared<ui::Button>(ui::Rect(20 + 150 * i, 100, 130, 44));
            b->setTitle(std::string(i == 0 ? "左" : "右"));
            b->addAction("count", [this, i](const ui::ControlPtr&) { ++taps[i]; }, ui::ControlEvent::TouchUpInside);
            window->addSubview(b);
        }
        field = std::make_shared<ui::TextField>(ui::Rect(20, 200, 280, 40));
        field->setPlaceholder("说点什么");
        window->addSubview(field);
    }
    // The host goes first, while the window and the field it has been showing still exist.
    void TearDown() override { host.reset(); }

    // A mouse click at a point of the screen, in window pixels.
    void click(double x, double y) {
        // Points are multiplied by the host's scale: at scale 2, (85, 122) is sent as (170, 244).
        // The same event is reused for the release, so it lands where the press did.
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x * host->scale());
        e.button.y = static_cast<int>(y * host->scale());
        SDL_PushEvent(&e);
        // The press is pumped and given time before the release is queued, so the two arrive as
        // separate moments of one tap.
        host->pump(0);
        runFor(0.05);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        host->pump(0);
        runFor(0.5);
    }
    void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds a fixed array, so a string that does not fit is cut, possibly inside a
        // UTF-8 character. Keep test strings short.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        SDL_PushEvent(&e);
        host->pump(0);
    }
    // Sends the press alone, with no key-up, and fills in only the key code; the other fields stay
    // zero.
    void key(SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
        host->pump(0);
    }

    std::unique_ptr<phone::WindowHost> host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextField> field;
    // Taps counted by the button actions: index 0 is the left button, 1 the right.
    int taps[2] = {0, 0};
};

TEST_F(WindowModeTest, AClickIsATapOnTheViewUnderThePointer) {
    click(85, 122);
    EXPECT_EQ(taps[0], 1);
    EXPECT_EQ(taps[1], 0);
    click(235, 122);
    EXPECT_EQ(taps[0], 1);
    EXPECT_EQ(taps[1], 1);
    click(160, 400);  // nothing there
    EXPECT_EQ(taps[0] + taps[1], 2);
    EXPECT_GT(host->framesPainted(), 0);
}

TEST_F(WindowModeTest, TypedTextAndKeysReachTheFirstResponder) {
    text("不该去哪");
    EXPECT_EQ(field->text(), "") << "nothing has the keyboard yet";
    // The centre of the field, which covers x 20 to 300 and y 200 to 240.
    click(160, 220);
    ASSERT_TRUE(field->isFirstResponder());
    text("你好");
    text("abc");
    EXPECT_EQ(field->text(), "你好abc");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "你好ab");
}

// While an alert is up, typed text and keys reach no field; a click on its button dismisses it
// and the field types again.
TEST_F(WindowModeTest, AnAlertTakesTheKeysFromTheFieldBehindIt) {
    click(160, 220);
    ASSERT_TRUE(field->isFirstResponder());
    text("13800138000");
    auto alert = std::make_shared<ui::AlertView>("验证码获取失败", "手机号未注册", std::weak_ptr<ui::AlertViewDelegate>(),
                                                 "确定");
    alert->show();
    // All three inputs would show in the field if they leaked through: digits added, one removed,
    // or the entry ended.
    text("123456");
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    EXPECT_EQ(field->text(), "13800138000");
    auto button = alert->buttonViewAtIndex(0);
    ASSERT_TRUE(button);
    // With no target view the rectangle comes out in window coordinates, which is what click()
    // expects.
    const ui::Rect onScreen = button->convertRectToView(button->bounds(), nullptr);
    click(onScreen.midX(), onScreen.midY());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // There is no click on the field in between, so it must have the keyboard back by itself.
    text("9");
    EXPECT_EQ(field->text(), "138001380009");
}

TEST_F(WindowModeTest, F8HoldsThePhoneToTheEarAndTakesItAway) {
    auto sensor = media::ProximitySensor::shared();
    sensor->setAvailable(true);
    sensor->setMonitoringEnabled(true);
    key(SDLK_F8);
    EXPECT_TRUE(sensor->proximityState());
    key(SDLK_F8);
    EXPECT_FALSE(sensor->proximityState());
}

// In the background the window says so: the screen dimmed with "后台" over it, until F9 again.
TEST_F(WindowModeTest, F9DimsTheWindowAndSaysBackgroundUntilPressedAgain) {
    auto app = ui::Application::shared();
    auto plain = host->frame();
    ASSERT_TRUE(plain);
    // A white row of the screen, across the middle where the word is written.
    auto brightness = [](const ui::Image& image, int y) {
        double sum = 0;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            auto c = image.colorAt(x, y);
            sum += c.r + c.g + c.b;
        }
        return sum / (3.0 * image.pixelWidth());
    };
    int row = plain->pixelHeight() / 2 - 20;
    EXPECT_GT(brightness(*plain, row), 0.95);

    key(SDLK_F9);
    EXPECT_EQ(app->applicationState(), ui::ApplicationState::Background);
    auto shaded = host->frame();
    ASSERT_TRUE(shaded);
    EXPECT_EQ(shaded->pixelWidth(), plain->pixelWidth());
    // Row 10 is near the top edge, far from the word, so it measures the dimming alone.
    EXPECT_LT(brightness(*shaded, 10), 0.5) << "dimmed";
    // The word: white strokes over the dimmed middle, brighter than the plain dim.
    int bright = 0;
    // Counts near-white pixels in the 80 rows around the word. The dimmed white background does
    // not reach 0.9, so only the strokes count.
    for (int y = row - 40; y < row + 40; ++y)
        for (int x = 0; x < shaded->pixelWidth(); ++x)
            if (auto c = shaded->colorAt(x, y); c.r > 0.9 && c.g > 0.9 && c.b > 0.9) ++bright;
    EXPECT_GT(bright, 100) << "\"后台\" is written over the screen";

    key(SDLK_F9);
    EXPECT_NE(app->applicationState(), ui::ApplicationState::Background);
    EXPECT_GT(brightness(*host->frame(), row), 0.95);
}

TEST_F(WindowModeTest, PaintsOnlyWhenSomethingChanged) {
    // Lets the host paint what SetUp left pending, so the count taken next is a settled one.
    host->pump(0);
    int painted = host->framesPainted();
    for (int i = 0; i < 5; ++i) host->pump(0.02);
    EXPECT_EQ(host->framesPainted(), painted) << "an unchanged screen is not painted again";
    field->setText("新的文字");
    for (int i = 0; i < 3; ++i) host->pump(0.02);
    EXPECT_GT(host->framesPainted(), painted);
}

TEST_F(WindowModeTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    // pump() returning false is the signal for the loop to stop.
    EXPECT_FALSE(host->pump(0));
    EXPECT_TRUE(host->isClosed());
}

}  // namespace
