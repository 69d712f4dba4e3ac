#pragma once

// Registers the storyboards the start-up and the chat starter open: "Main", "TQEntry" and
// "TQChat". Until their screens exist they hold plain scenes.
void registerShellStoryboards();
