#pragma once

#include <memory>

#include "platform/backend/sdk/Client.h"

// Interaction pushes reach the devices whose installation names the addressed user as its
// "owner". The owner follows the signed-in user: set when absent or naming someone else (an
// account switch), saved in the background. Answers whether it changed anything.
bool TQClaimInstallationOwner(std::shared_ptr<backend::Client> client = nullptr);
