/*
 * Turns the system version's leading digits into a height: "6.1" gives 6, hence 44.
 */
#include "app/spare/table/XHFoundationCommon.h"

#include <cstdlib>

#include "platform/ui/app/Device.h"

int XHFoundationCommon::systemMajorVersion() { return std::atoi(ui::Device::currentDevice()->systemVersion().c_str()); }

double XHFoundationCommon::getAdapterHeight() { return systemMajorVersion() < 7 ? 44 : 0; }
