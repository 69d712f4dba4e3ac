#pragma once

// Adds the activity tab's scenes to storyboard "Main" (the tab root and the chat it opens) and
// registers "TQActivityDetail" with the activity page unless one is registered already.
// Call before the start-up registers the shell's storyboards.
void registerActivityStoryboards();
