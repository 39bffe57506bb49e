// The fakes that the Qt Quick tests put under the program's context names
// must not drift from the real controllers, and every member that the QML
// of the module uses must exist on the real controller and on its fake.
#include "fakecontrollers.h"

#include "biblereader.h"
#include "desktopstartup.h"
#include "devwallet.h"
#include "mining.h"
#include "mobiletools.h"
#include "nativewallet.h"
#include "pqsetup.h"
#include "preferences.h"
#include "services/ads/walletads.h"
#include "services/chat/confessional.h"
#include "services/voice/wallet.h"
#include "walletbooks.h"
#include "walletupdates.h"
#include "zarnnodehost.h"

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTest>

namespace {

// Looks a context name up without creating a controller, since static meta-objects need no
// instance. An unknown name gives null. The same names stand in everyContextNameHasItsFake() and
// in the pattern of qmlUsesOnlyRealMembers(), which uses the result unchecked, so a name added
// there has to be added here too.
const QMetaObject *realController(const QString &name)
{
    static const QHash<QString, const QMetaObject *> controllers{
        {QStringLiteral("zarnNodeHost"), &ZarnNodeHost::staticMetaObject},
        {QStringLiteral("confessional"), &Confessional::staticMetaObject},
        {QStringLiteral("desktopStartup"), &DesktopStartup::staticMetaObject},
        {QStringLiteral("walletBooks"), &WalletBooks::staticMetaObject},
        {QStringLiteral("pqSetup"), &PqSetup::staticMetaObject},
        {QStringLiteral("mobile"), &MobileTools::staticMetaObject},
        {QStringLiteral("walletUpdates"), &WalletUpdates::staticMetaObject},
        {QStringLiteral("bibleReader"), &BibleReader::staticMetaObject},
        {QStringLiteral("preferences"), &Preferences::staticMetaObject},
        {QStringLiteral("mining"), &Mining::staticMetaObject},
        {QStringLiteral("nativeWallet"), &NativeWallet::staticMetaObject},
        {QStringLiteral("devnet"), &DevWallet::staticMetaObject},
        {QStringLiteral("wallet"), &Wallet::staticMetaObject},
        {QStringLiteral("walletAds"), &WalletAds::staticMetaObject},
    };
    return controllers.value(name);
}

// Signals and constructors are left out by the method type, private and protected slots by the
// access.
bool callable(const QMetaMethod &method)
{
    return method.access() == QMetaMethod::Public
        && (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method);
}

// A property without a notify signal gives an empty string, so two such properties count as equal,
// and a signal missing on one side shows up as '' in the message.
QString notifyOf(const QMetaProperty &property)
{
    const QMetaMethod notify = property.notifySignal();
    return notify.isValid() ? QString::fromLatin1(notify.methodSignature()) : QString();
}

// What QML may rely on in a fake but would not find, or not find the same,
// on the real controller. Empty when the fake is a true subset.
QStringList breaches(const QMetaObject &fake, const QMetaObject &real)
{
    QStringList found;
    // Counting starts after QObject's own properties, which both sides share. Members that a fake
    // inherits from a class between QObject and itself are still compared.
    for (int i = QObject::staticMetaObject.propertyCount(); i < fake.propertyCount(); ++i) {
        const QMetaProperty property = fake.property(i);
        const int index = real.indexOfProperty(property.name());
        if (index < 0) {
            found.append(QStringLiteral("missing property %1").arg(QLatin1String(property.name())));
            // Without a counterpart there is nothing further to compare, and one message is
            // enough.
            continue;
        }
        const QMetaProperty counterpart = real.property(index);
        // Types are compared as meta-types; the type names serve the message only. A fake with an
        // int where the real one has a bool gives "is bool, not int": the real type comes first.
        if (counterpart.metaType() != property.metaType())
            found.append(QStringLiteral("property %1 is %2, not %3")
                             .arg(QLatin1String(property.name()), QLatin1String(counterpart.typeName()),
                                  QLatin1String(property.typeName())));
        // The signals are compared by their signature text, because they belong to two different
        // classes and their indexes say nothing about each other.
        if (notifyOf(counterpart) != notifyOf(property))
            found.append(QStringLiteral("property %1 notifies by '%2', not '%3'")
                             .arg(QLatin1String(property.name()), notifyOf(counterpart), notifyOf(property)));
        // The check goes one way. A fake that can be written while the real property cannot is a
        // breach; a fake that offers less than the real controller is not.
        if (property.isWritable() && !counterpart.isWritable())
            found.append(QStringLiteral("property %1 is read-only").arg(QLatin1String(property.name())));
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < fake.methodCount(); ++i) {
        const QMetaMethod method = fake.method(i);
        const QString signature = QString::fromLatin1(method.methodSignature());
        // The search goes by the full signature, so a method whose parameter types changed is
        // reported as missing, even if one of the same name exists.
        const int index = real.indexOfMethod(method.methodSignature().constData());
        if (index < 0) {
            found.append(QStringLiteral("missing %1").arg(signature));
            continue;
        }
        const QMetaMethod counterpart = real.method(index);
        const bool signal = method.methodType() == QMetaMethod::Signal;
        if (signal && counterpart.methodType() != QMetaMethod::Signal)
            found.append(QStringLiteral("%1 is not a signal").arg(signature));
        // This also catches a slot or invokable of the fake whose counterpart is a signal. The
        // checks on kind and on return type are independent, so one method can appear twice in the
        // list.
        if (!signal && !callable(counterpart))
            found.append(QStringLiteral("%1 cannot be called from QML").arg(signature));
        if (counterpart.returnMetaType() != method.returnMetaType())
            found.append(QStringLiteral("%1 returns %2, not %3")
                             .arg(signature, QLatin1String(counterpart.typeName()), QLatin1String(method.typeName())));
    }
    return found;
}

// Goes by name alone, because the scan of the QML text knows no parameter types. Public methods of
// each kind count, signals included. A type of the same name, such as an enum, does not.
bool hasMember(const QMetaObject &meta, const QString &name)
{
    if (meta.indexOfProperty(name.toLatin1().constData()) >= 0)
        return true;
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i)
        if (QLatin1String(meta.method(i).name()) == name && meta.method(i).access() == QMetaMethod::Public)
            return true;
    return false;
}

// Drifted copies of a controller, for the check of the checker.
class DriftedRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int recording READ recording NOTIFY audioChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY audioChanged)
public:
    int recording() const { return 0; }
    bool playing() const { return false; }
    // A plain setter, neither slot nor invokable, so it is not in the meta-object and breaches()
    // does not report it as missing.
    void setPlaying(bool) { }
    Q_INVOKABLE void stopRecording() { }
    Q_INVOKABLE bool stopVoice() { return false; }
    // This one and audioChanged() are expected to agree with the real controller: neither stands
    // in the expected list, so they show that the checker does not report what matches.
    Q_INVOKABLE void playVoice() { }
Q_SIGNALS:
    void audioChanged();
    void clearVoice();
};

} // namespace

class TstContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fakeMatchesRealController_data()
    {
        // One row for each fake, so a drifted controller fails under its own name and the others
        // are still checked.
        QTest::addColumn<QString>("name");
        zarn_qmltest::FakeSet fakes;
        for (const auto &[name, fake] : fakes.controllers())
            QTest::newRow(qPrintable(name)) << name;
    }

    void fakeMatchesRealController()
    {
        QFETCH(QString, name);
        zarn_qmltest::FakeSet fakes;
        const QMetaObject *real = realController(name);
        // Has to come before the comparison, which dereferences the pointer.
        QVERIFY2(real, "a fake for a name the program does not publish");
        const QStringList found = breaches(*fakes.controller(name)->metaObject(), *real);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    void checkerSeesDrift()
    {
        const QStringList found = breaches(DriftedRecorder::staticMetaObject, Wallet::staticMetaObject);
        // The order matters, as the lists are compared item by item. Properties come before
        // methods, and the meta-object lists signals ahead of other methods, so clearVoice()
        // precedes stopRecording() although it is declared after it. The texts also depend on the
        // real Wallet, so a change to these members there has to be followed here.
        const QStringList expected{
            QStringLiteral("property recording is bool, not int"),
            QStringLiteral("property playing is read-only"),
            QStringLiteral("clearVoice() is not a signal"),
            QStringLiteral("missing stopRecording()"),
            QStringLiteral("stopVoice() returns void, not bool"),
        };
        QCOMPARE(found, expected);
    }

    void everyContextNameHasItsFake()
    {
        QQmlEngine engine;
        zarn_qmltest::FakeSet fakes;
        fakes.publish(&engine);
        // The opposite direction to fakeMatchesRealController(): that test starts from the fakes
        // and would not notice one that is absent, while this one starts from the names.
        const QStringList names{QStringLiteral("zarnNodeHost"),  QStringLiteral("confessional"),
                                QStringLiteral("desktopStartup"), QStringLiteral("walletBooks"),
                                QStringLiteral("pqSetup"),        QStringLiteral("mobile"),
                                QStringLiteral("walletUpdates"),  QStringLiteral("bibleReader"),
                                QStringLiteral("preferences"),    QStringLiteral("mining"),
                                QStringLiteral("nativeWallet"),   QStringLiteral("devnet"),
                                QStringLiteral("wallet"),         QStringLiteral("walletAds")};
        for (const QString &name : names) {
            QObject *published = engine.rootContext()->contextProperty(name).value<QObject *>();
            QVERIFY2(published && published == fakes.controller(name), qPrintable(name));
        }
        // A name that was never published gives an invalid variant. This one has to be published
        // and yet hold no object, so both halves are checked.
        const QVariant badge = engine.rootContext()->contextProperty(QStringLiteral("pqStatusBadge"));
        QVERIFY(badge.isValid() && badge.value<QObject *>() == nullptr);
    }

    // Every "<context name>.<member>" in the module's QML names a member of
    // the real controller, and of its fake, so the Quick tests exercise it.
    void qmlUsesOnlyRealMembers()
    {
        zarn_qmltest::FakeSet fakes;
        // The look-behind drops names that are part of something longer. "wallet.address" is a use
        // of address, but "page.wallet.address" and "myWallet.address" are not. In
        // "walletAds.current" the shorter alternative fails at the dot and the longer one matches.
        // In a chain only the first member is taken. It is a plain text scan, so comments and
        // strings count too.
        const QRegularExpression use(QStringLiteral(
            "(?<![\\w.])(zarnNodeHost|confessional|desktopStartup|walletBooks|pqSetup|mobile|walletUpdates|"
            "bibleReader|preferences|mining|nativeWallet|devnet|wallet|walletAds)\\.([A-Za-z_]\\w*)"));
        QStringList unknown;
        int uses = 0;
        QDirIterator files(QStringLiteral(ZARN_SOURCE_DIR "/qt/qml/ZarnWallet"), {QStringLiteral("*.qml")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = use.globalMatch(text); match.hasNext();) {
                const auto found = match.next();
                const QString name = found.captured(1);
                const QString member = found.captured(2);
                ++uses;
                const QString where = QFileInfo(file.fileName()).fileName() + QStringLiteral(": ") + found.captured(0);
                // Both sides are checked and collected instead of stopping at the first, so one
                // run names all the gaps; a member absent from both gives two entries.
                if (!hasMember(*realController(name), member))
                    unknown.append(where + QStringLiteral(" (real)"));
                if (!hasMember(*fakes.controller(name)->metaObject(), member))
                    unknown.append(where + QStringLiteral(" (fake)"));
            }
        }
        // Guards against an empty success: a wrong folder yields no files, hence no unknown
        // members, and the test would pass without having read anything.
        QVERIFY2(uses > 0, "the scan finds the module's QML");
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TstContract)

#include "tst_contract.moc"
