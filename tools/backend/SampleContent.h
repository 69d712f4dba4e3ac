#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

namespace backend {
class Service;
}

namespace backendcli {

// A living feed for trying the simulator and the benchmarks: accounts made through sign-up
// (each with a card, an avatar and a skill-property record, in several cities), each posting
// activities in both appearances with theme pictures or one of the sample photos, then
// liking and commenting on each other's posts. The first accounts (up to kSampleChannels) each
// create and follow a channel and post their second activity into it; the operator ranks the
// first two channels (with a sample photo) and recommends the others.
struct SampleContentReport {
    int users = 0;
    int activities = 0;
    int likes = 0;
    int comments = 0;
    int channels = 0;
    std::vector<std::string> userIds;
};

inline constexpr int kMaxSampleUsers = 200;
inline constexpr int kActivitiesPerSampleUser = 3;
inline constexpr int kSampleChannels = 3;

// Fails at once (nothing written) for a count outside 1..kMaxSampleUsers; otherwise each
// written record is reported on `out` as it is made. The same seed makes the same content.
fnd::MaybeError makeSampleContent(const std::shared_ptr<backend::Service>& service, int users, std::ostream& out,
                                  SampleContentReport* report = nullptr, unsigned seed = 2015);

}  // namespace backendcli
