#pragma once

// Storyboard "TQChat": a navigation controller over the one-to-one chat screen.
void registerChatRoomStoryboard();
