#pragma once

#include <memory>
#include <string>

#include "platform/backend/service/users/PasswordHasher.h"

namespace backend {

class AnswerTurn;

// Who is asking: the signed-in user of the device (empty when nobody is), the device's
// installation, or the operator (master: every rule waived); and what was worked out for the
// request before the write lock.
struct Context {
    std::string userId;
    std::string installationId;
    std::string sessionToken;
    std::string clientAddress;  // the peer's network address; empty in process
    bool master = false;
    // The new password the request carries, hashed before the write lock; empty when none.
    std::shared_ptr<const HashedPassword> newPassword;
    // A login's password, checked before the write lock; empty when none was.
    std::shared_ptr<const CheckedPassword> passwordChecked;
    // A query's tries at its answer, when it may wait its turn for room (AnswerBudget).
    std::shared_ptr<AnswerTurn> answerTurn;

    bool signedIn() const { return master || !userId.empty(); }
    static Context operatorContext() {
        Context c;
        c.master = true;
        return c;
    }
};

}  // namespace backend
