#include "preferences.h"

#include "common/languagenotice.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QTranslator>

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

// Qt 6.4's DialogButtonBox names its standard buttons once, when it makes them, and keeps those names through a
// change of language; setting its buttons again makes them anew in the language now installed.
void renameStandardButtons(const QQmlApplicationEngine &engine)
{
    for (QObject *root : engine.rootObjects()) {
        if (!root)
            continue;
        QList<QObject *> objects = root->findChildren<QObject *>();
        objects.prepend(root);
        for (QObject *object : std::as_const(objects)) {
            if (!object->inherits("QQuickDialogButtonBox"))
                continue;
            const QVariant buttons = object->property("standardButtons");
            if (buttons.toInt() == 0)
                continue;
            object->setProperty("standardButtons", QVariant::fromValue(0));
            object->setProperty("standardButtons", buttons);
        }
    }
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
    const QVariant stored = settings.value(languageKey);
    applyLanguage(initialLanguage(stored, QLocale::system().name()));
    // A stored language that is not the one in use is put right at once; a
    // first start's waits for storeStartLanguage().
    if (stored.isValid() && stored != QVariant(currentLanguage))
        settings.setValue(languageKey, currentLanguage);
}

void Preferences::storeStartLanguage()
{
    if (!settings.contains(languageKey))
        settings.setValue(languageKey, currentLanguage);
}

QString Preferences::initialLanguage(const QVariant &stored, const QString &systemLocaleName)
{
    const QString system = systemLocaleName.size() > 2 ? systemLocaleName.left(2) : systemLocaleName;
    const QString language = stored.isValid() ? stored.toString() : system;
    return supportedLanguage(language) ? language : QStringLiteral("cs");
}

Preferences::~Preferences()
{
    // A program that ends before its window was up still keeps the language.
    storeStartLanguage();
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&qtTranslator);
}

void Preferences::setLanguage(const QString &language)
{
    if (language == currentLanguage || !supportedLanguage(language))
        return;
    applyLanguage(language);
    settings.setValue(languageKey, language);
}

void Preferences::applyLanguage(const QString &language)
{
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&qtTranslator);
    // The engine installs Qt's translation for the default locale of the moment it first loads a file, as a
    // translator of its own, and keeps it through every later change of language.
    const QList<QTranslator *> engineTranslators = engine.findChildren<QTranslator *>(Qt::FindDirectChildrenOnly);
    for (QTranslator *engineTranslator : engineTranslators)
        QCoreApplication::removeTranslator(engineTranslator);
    // Qt's texts are English; Czech, the program's source language, needs Qt's Czech file. "qt_<language>" is
    // Qt's catalogue that pulls in the files of each Qt module (qtbase, qtdeclarative, qtmultimedia).
    // Installed first, so that the program's own translation wins where both have a text.
    if (language != QLatin1String("en")
        && qtTranslator.load(QStringLiteral("qt_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    if (language != QLatin1String("cs")
        && translator.load(QStringLiteral(":/i18n/zarn_") + language + QStringLiteral(".qm")))
        QCoreApplication::installTranslator(&translator);
    currentLanguage = language;
    QLocale::setDefault(QLocale(language));
    engine.setUiLanguage(language);
    engine.retranslate();
    renameStandardButtons(engine);
    LanguageNotice::announce();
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
