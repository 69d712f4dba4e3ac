#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/controller/ViewController.h"

// Base of the app's screens: alerts, an error filter, the network activity flag, a progress
// overlay, a text toast and shorthands for the dispatch queues.
class TQBaseVC : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TQBaseVC";
    std::string className() const override { return kClassName; }

    // An untitled alert with the message and one button "确定".
    void alert(const std::string& message);
    // No error: false and nothing shown; else the error's text in an alert and true.
    bool alertError(const fnd::MaybeError& error);
    // True when there is no error; otherwise the error is shown and the answer is false.
    bool filterError(const fnd::MaybeError& error);

    void showNetworkIndicator();
    void hideNetworkIndicator();
    void showProgress();
    void hideProgress();
    // A text toast on the view, gone after 2 seconds.
    void showHUDText(const std::string& text);

    static void runInMainQueue(std::function<void()> block);
    static void runInGlobalQueue(std::function<void()> block);
    // The delay is taken in single precision and cut to whole nanoseconds, as a timer API does.
    static void runAfterSecs(float seconds, std::function<void()> block);
    static double delayForSecs(float seconds);
};
