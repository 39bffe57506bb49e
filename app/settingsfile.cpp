#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace zarn_app {

namespace {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// QFileInfo reports the owner's bits twice (as owner and as current user).
constexpr QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;
} // namespace

bool restrictSettingsFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // NewOnly: when another process made the file meanwhile, it is narrowed below instead.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            return true;
    }
    if ((file.permissions() & modeBits) == ownerOnly)
        return true;
    return file.setPermissions(ownerOnly);
}

bool restrictSettingsFile()
{
    return restrictSettingsFile(QSettings().fileName());
}

} // namespace zarn_app
