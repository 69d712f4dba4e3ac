#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testenv {

// A fresh world for one test: a new home folder, data folder and keychain folder under a
// temporary directory, every shared instance dropped, an empty main run loop owned by the
// test's thread, and the manual clock at a fixed instant (2015-12-13 08:00:00 UTC).
class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    const std::string& root() const { return root_; }
    static constexpr double kStartTime = 1449993600.0;

private:
    std::string root_;
};

// Base fixture for tests that want the fresh world.
class Test : public ::testing::Test {
protected:
    Environment env;
    // Runs the main loop until `done` is true or `seconds` of (manual) time passed.
    bool runUntil(const std::function<bool()>& done, double seconds = 30);
    void runFor(double seconds);
};

// A test-name-safe form of a case's description, led by its index ("3_delete_two_rows"), so a
// parameterised case is listed by what it tries rather than by a bare number.
std::string caseName(size_t index, const std::string& text);

// Removes a folder and everything in it.
void removeTree(const std::string& path);

}  // namespace testenv
