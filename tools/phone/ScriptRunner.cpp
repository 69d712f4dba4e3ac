/*
 * Plays parsed steps by looking up each step's word in a map of handlers that the constructor
 * fills. Handlers index their arguments without checking, relying on parseScript to have matched
 * them to a form. Those that inject touches or keys call Device::settle() afterwards, before the
 * next step runs. Problems go through fail() to the error stream, and the first status other than
 * Ok ends the run.
 */
#include "tools/phone/ScriptRunner.h"

#include <chrono>
#include <filesystem>

#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/service/push/PushDelivery.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/device/ProximitySensor.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tools/phone/Device.h"
#include "tools/phone/ScreenReader.h"

namespace phone {

namespace {

// The window under the point; a touch where nothing takes it still lands on the key window.
std::shared_ptr<ui::Window> windowAt(ui::Point p) {
    // Null when no window takes the point and there is no key window either; the touch handlers
    // turn that into a failed step.
    auto app = ui::Application::shared();
    auto window = app->windowForPoint(p.x, p.y);
    return window ? window : app->keyWindow();
}

// Why typed keys reached no text input.
std::string keysReachedNothing() {
    // Call this right after the keys failed: it reads the keyboard's state as it is now, not as it
    // was when they were sent.
    return ui::Keyboard::shared()->isCoveredByModalWindow() ? "an alert covers the text input: the keys went nowhere"
                                                            : "no text input has the keyboard";
}

// Script coordinates are screen points, while the touch simulator takes points relative to the
// window. With a window at (0, 200), the screen point (100, 300) becomes (100, 100).
ui::Point inWindow(const std::shared_ptr<ui::Window>& w, ui::Point p) { return {p.x - w->frame().x(), p.y - w->frame().y()}; }

// `longpress 10 20` has two arguments, so index 2 is past the end and the fallback of 1.0 is used.
double optionalNumber(const Step& step, size_t index, double fallback) {
    return step.args.size() > index ? step.args[index].number : fallback;
}

}  // namespace

// The streams are held by reference and must outlive the runner. Most handlers capture `this`, so
// they belong to this very object. A word added to stepWords() needs an entry here too, or run()
// stops with BadScript.
ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, std::string baseDir)
    : out_(out), err_(err), baseDir_(std::move(baseDir)) {
    handlers_["tap"] = [this](const Step& s) {
        ui::Point p;
        std::shared_ptr<ui::Window> window;
        // isNumber tells which form of "tap" matched: true means two coordinates, so args[1]
        // exists; false means a single quoted text.
        if (s.args[0].isNumber) {
            p = {s.args[0].number, s.args[1].number};
            window = windowAt(p);
            if (!window) return fail(s, "no window is on screen");
        } else {
            auto item = ScreenReader::find(s.args[0].text);
            if (!item) return fail(s, "no visible, touchable view shows \"" + s.args[0].text + "\"");
            // Aims at the middle of the item's frame. The item brings its own window, so no lookup
            // by point is needed; its frame is taken as screen coordinates, and inWindow shifts it
            // below.
            p = {item->frame.midX(), item->frame.midY()};
            window = item->window;
        }
        ui::TouchSimulator::tap(window, inWindow(window, p));
        Device::settle();
        return Ok;
    };
    handlers_["longpress"] = [this](const Step& s) {
        ui::Point p{s.args[0].number, s.args[1].number};
        auto window = windowAt(p);
        if (!window) return fail(s, "no window is on screen");
        ui::TouchSimulator::longPress(window, inWindow(window, p), optionalNumber(s, 2, 1.0));
        Device::settle();
        return Ok;
    };
    handlers_["drag"] = [this](const Step& s) {
        ui::Point a{s.args[0].number, s.args[1].number};
        ui::Point b{s.args[2].number, s.args[3].number};
        // The window under the start point gets the whole drag, and both ends are converted to its
        // coordinates, even when the end lies over another window or outside this one.
        auto window = windowAt(a);
        if (!window) return fail(s, "no window is on screen");
        ui::TouchSimulator::drag(window, {inWindow(window, a), inWindow(window, b)}, optionalNumber(s, 4, 0.3));
        Device::settle();
        return Ok;
    };
    handlers_["type"] = [this](const Step& s) {
        if (!ui::KeyboardTester::type(s.args[0].text)) return fail(s, keysReachedNothing());
        Device::settle();
        return Ok;
    };
    // The newest SMS code the backend sent to the number, read from its outbox (codes never
    // leave the machine) and typed like the person would.
    handlers_["type-sms"] = [this](const Step& s) {
        // Checked before embeddedService() is asked for, so a run against a served backend fails
        // here with its own message instead of looking in a local outbox.
        if (!fnd::Settings::shared()->get("backend_url").empty())
            return fail(s, "type-sms reads the embedded backend's outbox; a served backend's codes are on its machine");
        auto code = backend::embeddedService()->latestSmsCode(s.args[0].text);
        if (!code) return fail(s, "no SMS code was sent to " + s.args[0].text);
        if (!ui::KeyboardTester::type(*code)) return fail(s, keysReachedNothing());
        Device::settle();
        return Ok;
    };
    handlers_["key"] = [this](const Step& s) {
        // The parser lets through just "return" and "backspace", so whatever is not "return" is
        // backspace. A new keyword in the table needs its own branch here.
        bool ok = s.args[0].text == "return" ? ui::KeyboardTester::pressReturn() : ui::KeyboardTester::deleteBackward();
        if (!ok) return fail(s, keysReachedNothing());
        Device::settle();
        return Ok;
    };
    handlers_["wait"] = [](const Step& s) {
        // Hands the time to the main loop instead of putting the thread to sleep. main.cpp
        // switches to the manual clock before running a script, so a long wait costs no real time.
        fnd::RunLoop::main().runFor(s.args[0].number);
        return Ok;
    };
    handlers_["shot"] = [this](const Step& s) {
        auto image = ui::Renderer::renderScreen();
        // The resolved path is the one printed, so the output names the file really written.
        std::string path = pathFor(s.args[0].text);
        if (!image || !image->writePNG(path)) return fail(s, "cannot write " + path);
        out_ << "shot " << path << "\n";
        return Ok;
    };
    handlers_["expect"] = [this](const Step& s) {
        // Looks once at the screen as it is now. Text that arrives later needs "wait-for" or a
        // "wait" before this step.
        if (ScreenReader::shows(s.args[0].text)) return Ok;
        return fail(s, "expected \"" + s.args[0].text + "\" on screen; the screen shows: " + ScreenReader::visibleTexts());
    };
    // What another device does reaches this one over the network, in real time: the clock
    // holds still while the text is awaited (at most SECONDS).
    handlers_["wait-for"] = [this](const Step& s) {
        auto& loop = fnd::RunLoop::main();
        // The deadline is on the steady clock because the app's own clock stands still between
        // beginExternalWork and endExternalWork, which must stay paired. The condition tests the
        // text before the time, so text found on the last look still counts; `shown` then tells
        // success from a timeout.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.args[1].number);
        bool shown = false;
        loop.beginExternalWork();
        loop.runUntil([&] { return (shown = ScreenReader::shows(s.args[0].text)) || std::chrono::steady_clock::now() > until; },
                      s.args[1].number);
        loop.endExternalWork();
        if (shown) return Ok;
        return fail(s, "\"" + s.args[0].text + "\" did not appear; the screen shows: " + ScreenReader::visibleTexts());
    };
    handlers_["expect-not"] = [this](const Step& s) {
        if (!ScreenReader::shows(s.args[0].text)) return Ok;
        return fail(s, "did not expect \"" + s.args[0].text + "\" on screen; the screen shows: " +
                           ScreenReader::visibleTexts());
    };
    handlers_["dump"] = [this](const Step&) {
        out_ << ScreenReader::dump();
        return Ok;
    };
    handlers_["background"] = [](const Step&) {
        ui::Application::shared()->enterBackground();
        Device::settle();
        return Ok;
    };
    handlers_["foreground"] = [](const Step&) {
        ui::Application::shared()->enterForeground();
        Device::settle();
        return Ok;
    };
    // A push for this device, delivered as the backend delivers every push: the same
    // payload building, then the device's push line (the embedded service's delivery to the
    // installation, or the client's receiving end when the backend is served elsewhere).
    handlers_["notify"] = [this](const Step& s) {
        // Both branches need the client: for its installation id with the embedded service, or to
        // receive the payload directly.
        auto client = backend::Client::defaultClient();
        backend::Json payload = backend::push::deliveredPayload(backend::Json{{"alert", s.args[0].text}, {"sound", "default"}});
        if (fnd::Settings::shared()->get("backend_url").empty()) {
            auto service = backend::embeddedService();
            if (!service || !service->deliverPush(client->installationId(), payload))
                return fail(s, "the device's installation does not listen for pushes");
        } else {
            client->receivePush(payload);
        }
        Device::settle();
        return Ok;
    };
    handlers_["proximity"] = [](const Step& s) {
        media::ProximitySensor::shared()->setNear(s.args[0].text == "near");
        Device::settle();
        return Ok;
    };
    handlers_["quit"] = [this](const Step&) {
        // Sets a flag only; run() sees it after this handler returns Ok, so quitting early is a
        // success.
        quit_ = true;
        return Ok;
    };
}

// With the base "out", a.png becomes out/a.png, while /tmp/a.png is returned as given.
std::string ScriptRunner::pathFor(const std::string& file) const {
    std::filesystem::path p(file);
    if (p.is_absolute() || baseDir_.empty()) return file;
    return (std::filesystem::path(baseDir_) / p).string();
}

// Returns the status so that a handler can report and leave in one statement. Whatever the cause,
// it is ExpectationFailed, which main.cpp passes on as exit code 1.
ScriptRunner::Status ScriptRunner::fail(const Step& step, const std::string& message) {
    err_ << "line " << step.line << " (" << step.word << "): " << message << "\n";
    return ExpectationFailed;
}

// Ok for an empty list, for a list played to its end and for one ended by "quit". On failure the
// remaining steps are not run. quit_ is not reset here, so quitRequested() can still tell
// afterwards.
ScriptRunner::Status ScriptRunner::run(const std::vector<Step>& steps) {
    for (const auto& step : steps) {
        auto handler = handlers_.find(step.word);
        if (handler == handlers_.end()) {
            err_ << "line " << step.line << ": no handler for \"" << step.word << "\"\n";
            return BadScript;
        }
        Status status = handler->second(step);
        if (status != Ok) return status;
        if (quit_) break;
    }
    return Ok;
}

}  // namespace phone
