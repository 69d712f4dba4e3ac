#pragma once

// The channel screens: the channel page's factory and the channel tab's root in "Main".
void registerChannelStoryboards();
