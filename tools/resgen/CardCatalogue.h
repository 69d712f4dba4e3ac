#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

// A seeded card as far as its pictures go.
struct CardEntry {
    int64_t cardNo = 0;
    std::string cardName;
    int64_t skillCategory = 0;
    std::string skillResult;  // for a headwear card: the headwear tag its frames are named after
    int level = 1;            // 1…3, shown as stars on the face
};

// The seeded card catalogue (resources/seed/cards.json); empty when unreadable.
std::vector<CardEntry> loadCards(const std::string& path);

// Headwear cards carry their tag in the skill result.
constexpr int64_t kHeadwearCategory = 2;

}  // namespace resgen
