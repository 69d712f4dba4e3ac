#pragma once

// Registers the entry storyboard "TQEntry": the menu in its navigation controller (the
// initial scene), the quick start with the user agreement, the login by mobile number with
// the password reset and the login help. Call before the application launches.
void registerEntryStoryboard();
