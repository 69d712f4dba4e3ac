#pragma once

#include <string>

// The bundle's user agreement ("UserAgreement" of type "txt", UTF-8); empty when the file is
// missing or unreadable.
std::string TQUserAgreementText();
