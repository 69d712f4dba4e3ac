#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogOutput.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/input/AudioInput.h"
#include "platform/media/device/ProximitySensor.h"
#include "tools/phone/Device.h"
#include "tools/phone/Options.h"
#include "tools/phone/Script.h"
#include "tools/phone/ScriptRunner.h"
#include "tools/phone/WindowHost.h"

namespace {

int runHeadless(phone::Device& device, const std::vector<phone::Step>& steps) {
    // The manual clock: waits take no real time, and runs are repeatable.
    fnd::Clock::shared().useManual(fnd::Clock::shared().now());
    device.launch();
    phone::ScriptRunner runner(std::cout, std::cerr);
    auto status = runner.run(steps);
    device.terminate();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = phone::parseOptions(args, error);
    if (!options) {
        std::cerr << "phone: " << error << "\n";
        return 2;
    }
    if (options->help) {
        phone::printHelp(std::cout);
        return 0;
    }
    auto settings = fnd::Settings::shared();
    for (const auto& s : options->settings) {
        const char* one[] = {argv[0], s.c_str()};
        settings->applyCommandLine(2, one);
    }

    phone::Device device(options->device.empty() ? phone::Device::defaultFolder() : options->device);

    std::unique_ptr<phone::WindowHost> host;
    if (!options->headless) {
        host = phone::WindowHost::open("phone — " + device.name(), options->scale, error);
        if (!host) std::cerr << "phone: no display can be opened (" << error << "); running headless\n";
    }

    std::vector<phone::Step> steps;
    if (!host) {
        std::stringstream text;
        if (options->script.empty()) {
            if (::isatty(STDIN_FILENO)) std::cerr << "phone: reading the script from standard input (end it with Ctrl-D)\n";
            text << std::cin.rdbuf();
        } else {
            // Relative to the folder the phone was started from; a failure names the whole path.
            std::error_code ec;
            auto script = std::filesystem::absolute(options->script, ec).lexically_normal().string();
            std::ifstream in(script);
            if (ec || !in) {
                std::cerr << "phone: cannot read the script " << script << " (" << std::strerror(errno) << ")\n";
                return 2;
            }
            text << in.rdbuf();
        }
        auto parsed = phone::parseScript(text.str());
        if (parsed.error) {
            std::cerr << "phone: bad script, " << parsed.error->describe() << "\n";
            return 2;
        }
        steps = std::move(parsed.steps);
        if (steps.empty() && options->script.empty()) {
            std::cerr << "phone: no display and no script, so there is nothing to run.\n"
                         "  Give a script: --script FILE (see --help for its steps), or on standard input.\n"
                         "  Or get a window: run where a display is (DISPLAY or WAYLAND_DISPLAY set), or\n"
                         "  under a virtual one: xvfb-run -s \"-screen 0 1280x1024x24\" scripts/run\n";
            return 2;
        }
    }

    if (auto e = device.prepare()) {
        std::cerr << "phone: cannot use the device folder " << device.folder() << ": " << e->description << "\n";
        return 1;
    }
    // The application's debug lines are for whoever looks into a run afterwards, not for the
    // terminal: they go to the device's log (and to standard error as well with --verbose).
    if (auto e = fnd::LogOutput::writeToFile(fnd::paths::join(device.folder(), "phone.log")))
        std::cerr << "phone: " << e->description << "; debug lines go to standard error\n";
    else
        fnd::LogOutput::setEcho(options->verbose);
    // A phone has a proximity sensor: the "proximity" step and F8 move it near or away.
    media::ProximitySensor::shared()->setAvailable(true);
    if (!host) return runHeadless(device, steps);

    // No sound card is usual on servers and virtual displays: the phone plays into its silent
    // sink and records silence, which the log notes.
    if (auto e = media::AudioOutput::shared()->openDevice())
        fnd::Log::line("phone: no sound output (" + e->description + "); sounds play silently");
    if (auto e = media::AudioInput::shared()->useMicrophone())
        fnd::Log::line("phone: no microphone (" + e->description + "); recordings hear silence");
    host->setScreenshotFolder(device.folder());
    device.launch();
    host->run();
    device.terminate();
    return 0;
}
