#pragma once

// Registers the storyboards the start-up and the chat starter open: "Main" (the main tab bar
// over the tab roots) and "TQChat" (plain scenes until its screens exist). The entry screens
// ("TQEntry") and the settings ("TQSetting") register themselves (app/entry, app/settings)
// before launch.
void registerShellStoryboards();
