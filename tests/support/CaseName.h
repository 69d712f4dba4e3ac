#pragma once

#include <cstddef>
#include <string>

namespace testenv {

// caseName (TestEnvironment.h) cut to at most `maxLength` characters, for tables whose test
// name leaves less room on a line of the test report.
std::string caseName(size_t index, const std::string& text, size_t maxLength);

}  // namespace testenv
