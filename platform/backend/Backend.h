#pragma once

// The backend SDK in one include.
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendObject.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/ClassRegistry.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/CloudFunction.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/backend/sdk/PushSender.h"
