#pragma once

// Registers the settings storyboard "TQSetting", whose initial scene is the settings table
// (pushed by the own profile's settings button). Call before the application launches.
void registerSettingStoryboard();
