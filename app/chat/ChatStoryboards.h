#pragma once

// The chat's scenes: storyboard "TQChat" with the one-to-one chat screen, and the chat tab's
// conversation list with its interaction notification list in "Main". Registered before the
// shell builds the tabs; a storyboard a test registered first is left as it is.
void registerChatStoryboards();
