#pragma once

#include <gtest/gtest.h>

#include "platform/ui/graphics/Color.h"

namespace uitest {

// Painted colours go through 8-bit pixels, so compare each channel within a small tolerance.
inline void expectColorNear(const ui::Color& got, const ui::Color& want, double tolerance = 0.02) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

}  // namespace uitest

#define EXPECT_COLOR(...)                     \
    do {                                      \
        SCOPED_TRACE("colour");               \
        ::uitest::expectColorNear(__VA_ARGS__); \
    } while (0)
