#include "app/service/YVTimeSystemAlert.h"

// Until the UI layer offers alerts, the clock shows none; a failed request then waits for the
// next getRealTime / doNewLoad.
std::shared_ptr<YVTimeSystemAlert> YVTimeSystemAlert::makeDefault() { return nullptr; }
