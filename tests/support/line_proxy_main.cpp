// The line proxy as a program, for scripts: it forwards a loopback port to a server and plays
// a mobile network on a schedule.
//   line_proxy --to HOST:PORT [--light S --dark S] [--reset-every S] [--seconds S]
// Prints "line_proxy: listening on http://127.0.0.1:PORT"; with --light and --dark the line is
// lit for S seconds, then dark for S seconds and every connection reset as it comes back, over
// and over; with --reset-every the connections are reset that often. Ends after --seconds (600
// by default) or at SIGTERM / SIGINT.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/LineProxy.h"

namespace {

volatile std::sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }

// Sleeps `seconds`, or less when stopping; false when stopping or past `end`.
bool pause(double seconds, std::chrono::steady_clock::time_point end) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (!stopping && std::chrono::steady_clock::now() < std::min(until, end))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !stopping && std::chrono::steady_clock::now() < end;
}

int usage() {
    std::fprintf(stderr, "usage: line_proxy --to HOST:PORT [--light S --dark S] [--reset-every S] [--seconds S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string to;
    double light = 0, dark = 0, resetEvery = 0, seconds = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--to") to = value;
        else if (key == "--light") light = std::atof(value.c_str());
        else if (key == "--dark") dark = std::atof(value.c_str());
        else if (key == "--reset-every") resetEvery = std::atof(value.c_str());
        else if (key == "--seconds") seconds = std::atof(value.c_str());
        else return usage();
    }
    const auto colon = to.rfind(':');
    if (argc % 2 == 0 || colon == std::string::npos || (dark > 0) != (light > 0) || seconds <= 0) return usage();
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    testenv::LineProxy proxy(to.substr(0, colon), uint16_t(std::atoi(to.c_str() + colon + 1)));
    std::printf("line_proxy: listening on %s\n", proxy.url().c_str());
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    if (dark > 0) {
        while (pause(light, end)) {
            proxy.setDark(true);
            const bool more = pause(dark, end);
            proxy.resetAll();
            proxy.setDark(false);
            if (!more) break;
        }
    } else if (resetEvery > 0) {
        while (pause(resetEvery, end)) proxy.resetAll();
    } else {
        pause(seconds, end);
    }
    std::printf("line_proxy: %lld connections reset\n", static_cast<long long>(proxy.resets()));
    return 0;
}
