#pragma once

// Registers the storyboard the start-up opens: "Main" (the main tab bar over the tab roots).
// The chat's storyboard "TQChat" is the chat's own (app/chat). The entry screens
// ("TQEntry") and the settings ("TQSetting") register themselves (app/entry, app/settings)
// before launch.
void registerShellStoryboards();
