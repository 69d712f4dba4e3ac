#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/ViewController.h"

// The roots of the four tabs of "Main", in order: activities, channels, chat, profile. A
// tab whose root scene is in storyboard "Main" gets it; the others get plain screens until
// theirs exist. Each tab root is dressed with its title here; the tab bar gives the images.
std::vector<std::shared_ptr<ui::ViewController>> makeMainTabRoots();
