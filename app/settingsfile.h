#pragma once

#include <QString>

namespace zarn_app {

// The settings file holds the open wallet's address (mining) and the ids of
// incoming payments (payment notices), so it is the owner's alone, like every
// other store of the program. Makes the file at `path` with mode 0600 when it
// is missing, or narrows an existing one to 0600. QSettings rewrites its file
// through QSaveFile, which keeps the permissions of the file it replaces, so
// this holds for every later write. Returns false when the file could be
// neither made nor narrowed.
bool restrictSettingsFile(const QString &path);

// The same for the default settings file of the application identity now set.
bool restrictSettingsFile();

} // namespace zarn_app
