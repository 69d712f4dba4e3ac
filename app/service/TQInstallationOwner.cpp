/*
 * Both functions change the "owner" pointer of the current installation in memory and then start a
 * background save, so their answer tells of the local change, not of a finished save.
 */
#include "app/service/TQInstallationOwner.h"

#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/PushInstallation.h"

bool TQClaimInstallationOwner(std::shared_ptr<backend::Client> client) {
    auto me = backend::BackendUser::currentUser(client);
    auto installation = backend::PushInstallation::currentInstallation(client);
    if (!me || !installation || me->objectId().empty()) return false;
    auto owner = installation->getPointer("owner");
    // An installation that already names this user ends the call here, so repeated claims cost no
    // save.
    if (owner && owner->objectId() == me->objectId()) return false;
    installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(me)));
    installation->saveInBackground();
    return true;
}

bool TQReleaseInstallationOwner(std::shared_ptr<backend::Client> client) {
    auto installation = backend::PushInstallation::currentInstallation(client);
    if (!installation || !installation->has("owner")) return false;
    installation->removeObjectForKey("owner");
    installation->saveInBackground();
    return true;
}
