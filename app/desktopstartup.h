#pragma once

#include "common/statustext.h"

#include <QObject>
#include <QString>

// Starts the wallet at desktop login through an entry in the XDG autostart
// directory. Whether it is on is whether the entry file exists.
class DesktopStartup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit DesktopStartup(QObject *parent = nullptr);
    ~DesktopStartup() override;

    bool supported() const;
    bool enabled() const;
    void setEnabled(bool on);
    QString error() const { return errorText.toString(); }
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }

    static QString desktopEntry();
    // The icon that the entry names, in the user's hicolor icon theme, where
    // desktops look an icon name up.
    static QString iconFile();
    // The quoted and escaped Exec value for a program path, or an empty text
    // when the path holds a line feed, carriage return or tab.
    static QString execValue(const QString &programPath);
    // The launcher script beside the install when it is executable, else the
    // executable itself; normalised.
    static QString programPath(const QString &executablePath);

Q_SIGNALS:
    void changed();

private:
    bool writeEntry();
    static bool installIcon();

    StatusText errorText;
};
