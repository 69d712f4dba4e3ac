// The line proxy as a program, for scripts: it forwards a loopback port to a server and plays
// a mobile network on a schedule.
//   line_proxy --to HOST:PORT [--light S --dark S [--cycles N]] [--reset-every S] [--seconds S]
//              [--start-on-signal 1]
// Prints "line_proxy: listening on http://127.0.0.1:PORT"; with --light and --dark the line is
// lit for S seconds, then dark for S seconds and every connection reset as it comes back, over
// and over (N times, then lit for good); with --reset-every the connections are reset that
// often. With --start-on-signal the schedule waits for SIGUSR1 (the line lit meanwhile). Ends
// after --seconds (600 by default) or at SIGTERM / SIGINT.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/LineProxy.h"

namespace {

volatile std::sig_atomic_t stopping = 0, started = 0;
void stop(int) { stopping = 1; }
void start(int) { started = 1; }

// Sleeps `seconds`, or less when stopping; false when stopping or past `end`.
bool pause(double seconds, std::chrono::steady_clock::time_point end) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (!stopping && std::chrono::steady_clock::now() < std::min(until, end))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !stopping && std::chrono::steady_clock::now() < end;
}

int usage() {
    std::fprintf(stderr,
                 "usage: line_proxy --to HOST:PORT [--light S --dark S [--cycles N]] [--reset-every S] [--seconds S] "
                 "[--start-on-signal 1]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string to;
    double light = 0, dark = 0, resetEvery = 0, seconds = 600;
    int cycles = -1;
    bool onSignal = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--to") to = value;
        else if (key == "--light") light = std::atof(value.c_str());
        else if (key == "--dark") dark = std::atof(value.c_str());
        else if (key == "--reset-every") resetEvery = std::atof(value.c_str());
        else if (key == "--seconds") seconds = std::atof(value.c_str());
        else if (key == "--cycles") cycles = std::atoi(value.c_str());
        else if (key == "--start-on-signal") onSignal = value == "1";
        else return usage();
    }
    const auto colon = to.rfind(':');
    if (argc % 2 == 0 || colon == std::string::npos || (dark > 0) != (light > 0) || seconds <= 0) return usage();
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    std::signal(SIGUSR1, start);
    testenv::LineProxy proxy(to.substr(0, colon), uint16_t(std::atoi(to.c_str() + colon + 1)));
    std::printf("line_proxy: listening on %s\n", proxy.url().c_str());
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (onSignal && !started && pause(0.05, end)) {
    }
    if (onSignal && started) {
        std::printf("line_proxy: the schedule starts\n");
        std::fflush(stdout);
    }
    if (dark > 0) {
        for (int cycle = 0; cycle != cycles && pause(light, end); ++cycle) {
            proxy.setDark(true);
            const bool more = pause(dark, end);
            proxy.resetAll();
            proxy.setDark(false);
            if (!more) break;
        }
        pause(seconds, end);
    } else if (resetEvery > 0) {
        while (pause(resetEvery, end)) proxy.resetAll();
    } else {
        pause(seconds, end);
    }
    std::printf("line_proxy: %lld connections reset\n", static_cast<long long>(proxy.resets()));
    return 0;
}
