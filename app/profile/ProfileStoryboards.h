#pragma once

// Adds the own profile (the fourth tab's root) to storyboard "Main" and registers "TQProfile",
// whose initial scene is a user's profile, unless one is registered already. Call before the
// start-up registers the shell's storyboards.
void registerProfileStoryboards();
