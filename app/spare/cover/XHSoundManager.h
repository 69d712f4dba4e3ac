#pragma once

#include <cstdint>
#include <memory>

// Holds the pull-to-refresh sound for the whole run and plays it.
class XHSoundManager {
public:
    static std::shared_ptr<XHSoundManager> sharedInstance();
    XHSoundManager();  // makes the sound from the bundle's "pullrefresh.aif"; 0 when it cannot

    uint32_t refreshSound() const { return refreshSound_; }
    void playRefreshSound() const;

private:
    uint32_t refreshSound_ = 0;
};
