#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace testsupport {

// Runs the main loop until `done`: real time for the network (at most `seconds`), the manual
// clock moved on meanwhile so that what waits on it (pauses before asking again, gathered
// acknowledgements) goes.
inline bool settles(const std::function<bool()>& done, double seconds) {
    using Steady = std::chrono::steady_clock;
    auto& loop = fnd::RunLoop::main();
    const auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    auto tick = Steady::now();
    while (Steady::now() < end) {
        loop.runOnce();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (Steady::now() - tick > std::chrono::milliseconds(50)) {
            fnd::Clock::shared().advance(0.25);
            tick = Steady::now();
        }
    }
    return done();
}

}  // namespace testsupport
