#pragma once

// The chat tab's conversation list as the application delegate sees it: it reloads the
// recent rooms on request.
class TQChatListScreen {
public:
    virtual ~TQChatListScreen() = default;
    virtual void refreshData() = 0;
};
