#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace fnd::paths {

// The application home (setting "app_home") and its standard folders, made on first use.
std::string home();
std::string documents();
std::string library();
std::string caches();         // Library/Caches
std::string preferences();    // Library/Preferences
std::string documentation();  // Library/Documentation
std::string temp();
// Outside the application home: the backend stand-in's data and the keychain's items.
std::string dataFolder();
std::string keychainFolder();

// The bundle's resources (the project's resources/ folder unless APP_RESOURCE_DIR says otherwise).
std::string resourceDir();
std::string resource(const std::string& name);  // full path; empty when there is no such file

std::string join(const std::string& a, const std::string& b);
MaybeError ensureDirectory(const std::string& path, unsigned mode = 0755);
bool fileExists(const std::string& path);
bool removeFile(const std::string& path);
std::optional<Data> readFile(const std::string& path);
// Writes to a temporary file beside the target ("<name>.tmp-XXXXXX"), syncs it, renames it over
// the target and syncs the folder; any step failing is an error. Temporary files that killed
// writes left in a folder are removed before the process's first write there.
MaybeError writeFileAtomically(const std::string& path, const Data& bytes, unsigned mode = 0644);
MaybeError writeFileAtomically(const std::string& path, const std::string& text, unsigned mode = 0644);

// The "excluded from backup" flag, kept as an extended attribute when the file system has
// them, else in a side file "<name>.nobackup".
MaybeError setExcludedFromBackup(const std::string& path, bool excluded);
bool isExcludedFromBackup(const std::string& path);

}  // namespace fnd::paths
