#pragma once

// The interaction notification list's scene of "Main" ("TQMainNotificationViewController"),
// which the conversation list's first row leads to.
void registerNotificationScene();
