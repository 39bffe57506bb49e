#include "preferences.h"

#include "settingsfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocale>
#include <QQmlApplicationEngine>

namespace {
const QString languageKey = QStringLiteral("interface/language");
const QString protectionReminderKey = QStringLiteral("security/showPostQuantumReminder");

// The controllers whose stored texts the pages show through "Runtime".
constexpr const char *runtimeSources[] = { "NativeWallet",
    "WalletBooks",
    "DevWallet",
    "ZarnNodeHost",
    "ZarnPeer",
    "WalletUpdates",
    "MobileTools",
    "DesktopStartup" };

bool supportedLanguage(const QString &language)
{
    return language == QLatin1String("cs") || language == QLatin1String("en") || language == QLatin1String("de");
}

bool validAmountVisibility(const QString &choice)
{
    return choice == QLatin1String("private") || choice == QLatin1String("public");
}
} // namespace

QString InterfaceTranslator::translate(
    const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (!text.isEmpty() || qstrcmp(context, "Runtime") != 0)
        return text;
    for (const char *source : runtimeSources) {
        text = QTranslator::translate(source, sourceText, disambiguation, n);
        if (!text.isEmpty())
            return text;
    }
    return text;
}

Preferences::Preferences(QQmlApplicationEngine &engine) : engine(engine)
{
    zarn_app::restrictSettingsFile(settings.fileName());
    setLanguage(initialLanguage(settings.value(languageKey), QLocale::system().name()));
}

QString Preferences::initialLanguage(const QVariant &stored, const QString &systemLocaleName)
{
    const QString system = systemLocaleName.size() > 2 ? systemLocaleName.left(2) : systemLocaleName;
    const QString language = stored.isValid() ? stored.toString() : system;
    return supportedLanguage(language) ? language : QStringLiteral("cs");
}

Preferences::~Preferences()
{
    QCoreApplication::removeTranslator(&translator);
}

void Preferences::setLanguage(const QString &language)
{
    if (language == currentLanguage || !supportedLanguage(language))
        return;
    QCoreApplication::removeTranslator(&translator);
    if (language != QLatin1String("cs")
        && translator.load(QStringLiteral(":/i18n/zarn_") + language + QStringLiteral(".qm")))
        QCoreApplication::installTranslator(&translator);
    currentLanguage = language;
    settings.setValue(languageKey, language);
    QLocale::setDefault(QLocale(language));
    engine.setUiLanguage(language);
    engine.retranslate();
    Q_EMIT languageChanged();
}

void Preferences::setScreenshots(bool enabled)
{
    if (enabled == screenshotsFlag)
        return;
    screenshotsFlag = enabled;
    Q_EMIT screenshotsChanged();
}

bool Preferences::showProtectionReminder() const
{
    return settings.value(protectionReminderKey, true).toBool();
}

void Preferences::setShowProtectionReminder(bool show)
{
    if (show == showProtectionReminder())
        return;
    settings.setValue(protectionReminderKey, show);
    settings.sync();
    Q_EMIT protectionReminderChanged();
}

QString Preferences::amountVisibilityKey(const QString &walletAddress)
{
    return QStringLiteral("security/amountVisibility/v1/")
        + QString::fromLatin1(QCryptographicHash::hash(walletAddress.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString Preferences::readAmountVisibility(const QString &walletAddress)
{
    if (walletAddress.isEmpty())
        return {};
    QSettings store;
    store.setFallbacksEnabled(false);
    const QString value = store.value(amountVisibilityKey(walletAddress)).toString();
    if (store.status() != QSettings::NoError)
        return {};
    return validAmountVisibility(value) ? value : QString();
}

bool Preferences::writeAmountVisibility(const QString &walletAddress, const QString &choice)
{
    if (walletAddress.isEmpty() || (!choice.isEmpty() && !validAmountVisibility(choice)))
        return false;
    QSettings store;
    store.setFallbacksEnabled(false);
    if (choice.isEmpty())
        store.remove(amountVisibilityKey(walletAddress));
    else
        store.setValue(amountVisibilityKey(walletAddress), choice);
    store.sync();
    Q_EMIT amountVisibilityChanged();
    if (store.status() != QSettings::NoError)
        return false;
    return readAmountVisibility(walletAddress) == choice;
}
