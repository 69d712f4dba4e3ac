/*
 * Makes the refresh sound once, in the shared instance's constructor, and plays it by id. When the
 * bundle yields no path the id stays 0 and is passed to play as it is.
 */
#include "app/spare/cover/XHSoundManager.h"

#include "platform/foundation/Singletons.h"
#include "platform/media/sounds/SoundBundle.h"
#include "platform/media/sounds/SystemSounds.h"

std::shared_ptr<XHSoundManager> XHSoundManager::sharedInstance() { return fnd::Singletons::shared<XHSoundManager>(); }

XHSoundManager::XHSoundManager() {
    std::string path = media::SoundBundle::path("pullrefresh", "aif");
    if (!path.empty()) refreshSound_ = media::SystemSounds::create(path).soundId;
}

void XHSoundManager::playRefreshSound() const { media::SystemSounds::play(refreshSound_); }
