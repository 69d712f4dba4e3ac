#pragma once

// Registers the storyboards the start-up and the chat starter open: "Main" and "TQChat".
// Until their screens exist they hold plain scenes. The entry screens ("TQEntry") and the
// settings ("TQSetting") register themselves (app/entry, app/settings) before launch.
void registerShellStoryboards();
