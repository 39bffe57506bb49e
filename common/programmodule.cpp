#include "common/programmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>

Q_LOGGING_CATEGORY(lcModule, "zarn.common")

namespace zarn_module {

QObject *load(const QString &name, QString *error)
{
#if defined(Q_OS_WIN)
    const QString suffix = QStringLiteral(".dll");
#else
    const QString suffix = QStringLiteral(".so");
#endif
    // Without an application object the program's folder is unknown, and
    // QPluginLoader would search its library paths for a relative name.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    QString reason;
    QObject *root = nullptr;
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        reason = QStringLiteral("the program's folder is unknown");
    } else {
        QPluginLoader loader(QDir(folder).filePath(name + suffix));
        // Never unloaded: the objects it made may live until the program ends.
        root = loader.instance();
        if (!root)
            reason = loader.errorString();
    }
    if (!root)
        qCWarning(lcModule) << "Cannot open the module" << name << ":" << reason;
    if (error)
        *error = reason;
    return root;
}

} // namespace zarn_module
