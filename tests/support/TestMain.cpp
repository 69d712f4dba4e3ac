/*
 * Runs the registered GoogleTest tests, with logging off unless APP_LOG is exactly "1".
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* log = std::getenv("APP_LOG");
    fnd::Log::setEnabled(log && std::string(log) == "1");
    return RUN_ALL_TESTS();
}
