#pragma once

#include <string>

namespace backend {

// Who is asking: the signed-in user of the device (empty when nobody is), the device's
// installation, or the operator (master: every rule waived).
struct Context {
    std::string userId;
    std::string installationId;
    std::string sessionToken;
    std::string clientAddress;  // the peer's network address; empty in process
    bool master = false;

    bool signedIn() const { return master || !userId.empty(); }
    static Context operatorContext() {
        Context c;
        c.master = true;
        return c;
    }
};

}  // namespace backend
