/*
 * Turns start at login on and off by creating or deleting one desktop entry file, whose presence
 * is the only record of the setting. Switching on picks the program path, escapes it for the Exec
 * key, places the icon and commits the entry; switching off deletes the entry, then the icon. Each
 * attempted switch ends by comparing the file's presence with the request, updates the error text
 * and signals the change.
 */
#include "desktopstartup.h"

#include "common/languagenotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// The names of the entry file and the icon file and the Icon value all derive from this; they must
// agree for the icon to be found.
const QString applicationId = QStringLiteral("coin.veradic.ZarnWallet");
const QString entryFileName = applicationId + QStringLiteral(".desktop");
const QString builtInIcon = QStringLiteral(":/zarn-icons/zarn-wallet.png");
}

DesktopStartup::DesktopStartup(QObject *parent)
    : QObject(parent)
{
    // The error text is translated when read, so a new language has to make its readers read it
    // again.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &DesktopStartup::changed);
}

DesktopStartup::~DesktopStartup() = default;

bool DesktopStartup::supported() const
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    return true;
#else
    return false;
#endif
}

QString DesktopStartup::desktopEntry()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + entryFileName;
}

QString DesktopStartup::iconFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/icons/hicolor/256x256/apps/") + applicationId + QStringLiteral(".png");
}

bool DesktopStartup::installIcon()
{
    QFile source(builtInIcon);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray icon = source.readAll();
    const QString path = iconFile();
    QFile existing(path);
    // An identical icon is left untouched; a differing or unreadable one is replaced.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == icon)
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // previous icon in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool DesktopStartup::enabled() const
{
    return QFileInfo::exists(desktopEntry());
}

QString DesktopStartup::programPath(const QString &executablePath)
{
    const QFileInfo executable(executablePath);
    // For /opt/zarn/bin/wallet this looks at /opt/zarn/bin/../run-zarn-wallet.sh, which
    // cleanPath() shortens to /opt/zarn/run-zarn-wallet.sh.
    const QFileInfo launcher(executable.absoluteDir().filePath(QStringLiteral("../run-zarn-wallet.sh")));
    const QString chosen = launcher.isFile() && launcher.isExecutable() ? launcher.filePath() : executablePath;
    return QDir::cleanPath(chosen);
}

QString DesktopStartup::execValue(const QString &programPath)
{
    if (programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r'))
        || programPath.contains(QLatin1Char('\t')))
        return {};
    QString text = programPath;
    // Has to come before the loop; afterwards it would also double the backslashes that the loop
    // adds.
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    QString quoted;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted.append(QLatin1Char('\\'));
        quoted.append(c);
    }
    // The second escaping layer, for the key file's own string syntax: a$b is a\$b after the loop
    // and a\\$b here, and one backslash in the path ends as four.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool DesktopStartup::writeEntry()
{
    const QString path = desktopEntry();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // An accepted path gives at least the two quotes, so an empty value can only mean a refused
    // path.
    const QString exec = execValue(programPath(QCoreApplication::applicationFilePath()));
    if (exec.isEmpty())
        return false;
    QString text
        = QStringLiteral("[Desktop Entry]\nType=Application\nName=ZARN Wallet\nTerminal=false\nExec=%1\n").arg(exec);
    // The icon by name, which desktops resolve through the icon theme. The
    // entry is worth having without it: when the icon cannot be placed, the
    // desktop shows its generic one.
    if (installIcon())
        text += QStringLiteral("Icon=%1\n").arg(applicationId);
    const QByteArray content = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void DesktopStartup::setEnabled(bool on)
{
    // Asking for the present state emits nothing and keeps an earlier error text.
    if (!supported() || on == enabled())
        return;
    bool ok;
    if (on) {
        ok = writeEntry();
    } else {
        const QString path = desktopEntry();
        // remove() also fails when the file is already gone, which counts as success here.
        ok = QFile::remove(path) || !QFileInfo::exists(path);
        // The icon was placed for the entry alone; the setting does not
        // depend on it going.
        if (ok)
            QFile::remove(iconFile());
    }
    if (ok && enabled() == on)
        errorText.clear();
    else
        errorText = trStatus("Nastavení spuštění se systémem se nepodařilo uložit.");
    Q_EMIT changed();
}
