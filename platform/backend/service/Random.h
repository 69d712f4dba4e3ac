#pragma once

#include <string>

namespace backend::random {

// From OpenSSL's generator; never predictable from the clock.
std::string objectId();      // 10 letters and digits
std::string token(int bytes = 24);  // lower-case hex
std::string smsCode();       // six digits
std::string salt();          // 16 bytes, hex

}  // namespace backend::random
