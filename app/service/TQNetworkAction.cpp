/*
 * The client given at construction decides whose current user is read; operations that need a user
 * test it for null and answer with the session-missing error built here.
 */
#include "app/service/TQNetworkAction.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Singletons.h"

std::shared_ptr<TQNetworkAction> TQNetworkAction::action() { return fnd::Singletons::shared<TQNetworkAction>(); }

TQNetworkAction::TQNetworkAction(std::shared_ptr<backend::Client> client) : client_(std::move(client)) {}

std::shared_ptr<backend::BackendUser> TQNetworkAction::currentUser() const {
    return backend::BackendUser::currentUser(client_);
}

fnd::Error TQNetworkAction::notSignedIn() {
    return fnd::Error(backend::errc::kSessionMissing, backend::kBackendErrorDomain, "no user is signed in");
}
