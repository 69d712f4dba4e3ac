#pragma once

#include <memory>

#include "platform/backend/sdk/Client.h"

// Interaction pushes reach the devices whose installation names the addressed user as its
// "owner", which the service lets only that user set, from his own device. The owner follows
// the signed-in user: set when absent or naming someone else (an account switch), saved in the
// background. Answers whether it changed anything.
bool TQClaimInstallationOwner(std::shared_ptr<backend::Client> client = nullptr);

// The signed-out device no longer receives the leaving user's pushes: the owner is removed and
// the installation saved in the background. Answers whether there was one.
bool TQReleaseInstallationOwner(std::shared_ptr<backend::Client> client = nullptr);
