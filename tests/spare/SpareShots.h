#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/render/Renderer.h"
#include "tests/support/TestEnvironment.h"

namespace spare_test {

// Paints a view to "<name>.png" in the test's folder, and in $SPARE_SHOTS when it is set
// (to look at the pictures).
inline void paint(ui::View& view, const testenv::Environment& env, const std::string& name) {
    auto image = ui::Renderer::render(view);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->writePNG(env.root() + "/" + name + ".png"));
    if (const char* dir = std::getenv("SPARE_SHOTS")) image->writePNG(std::string(dir) + "/" + name + ".png");
}

}  // namespace spare_test
