#pragma once

#include <QObject>
#include <QSettings>
#include <QTranslator>

class QQmlApplicationEngine;

// The interface's translator. Pages show the texts that reach them in Czech
// source form (the miner's, the pages' own checks) through the context
// "Runtime". That context finds such a text under the context of the
// controller that made it, so every text has one entry in the translation
// files. Controllers' status lines (StatusText) arrive already in the
// language of the moment and pass that context unchanged.
class InterfaceTranslator : public QTranslator
{
public:
    QString translate(
        const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
};

// Interface preferences without a controller of their own: the language (with
// its translator, default locale and the engine's UI language), the
// protection reminder and the per-wallet amount visibility.
class Preferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool screenshots READ screenshots WRITE setScreenshots NOTIFY screenshotsChanged)
    Q_PROPERTY(bool showProtectionReminder READ showProtectionReminder WRITE setShowProtectionReminder NOTIFY
            protectionReminderChanged)
public:
    // The engine must outlive this object.
    explicit Preferences(QQmlApplicationEngine &engine);
    ~Preferences() override;

    QString language() const { return currentLanguage; }
    void setLanguage(const QString &language);
    // Stores the language of a first start, which the constructor does not:
    // a write makes the program's next settings object save the file and
    // wait for the disk, so the program asks once its window is up (and the
    // destructor does, for a program that ended before). Nothing when a
    // language is stored already.
    void storeStartLanguage();
    bool screenshots() const { return screenshotsFlag; }
    void setScreenshots(bool enabled);
    bool showProtectionReminder() const;
    void setShowProtectionReminder(bool show);

    Q_INVOKABLE QString readAmountVisibility(const QString &walletAddress);
    Q_INVOKABLE bool writeAmountVisibility(const QString &walletAddress, const QString &choice);

    // The language to start in: the stored one, else the system locale's
    // first two letters, and Czech when that is not a supported language.
    static QString initialLanguage(const QVariant &stored, const QString &systemLocaleName);
    // "security/amountVisibility/v1/" and the SHA-256 of the UTF-8 address.
    static QString amountVisibilityKey(const QString &walletAddress);

Q_SIGNALS:
    void amountVisibilityChanged();
    void languageChanged();
    void screenshotsChanged();
    void protectionReminderChanged();

private:
    // Switches to a supported language other than the current one, without
    // storing it.
    void applyLanguage(const QString &language);

    QQmlApplicationEngine &engine;
    QSettings settings;
    InterfaceTranslator translator;
    // Qt's own texts (dialog buttons, the file dialog) in the same language.
    QTranslator qtTranslator;
    QString currentLanguage;
    bool screenshotsFlag = false;
};
