#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTranslator>
#include <QVariantMap>

#include <map>
#include <memory>

namespace zarn_qmltest {

class FakeSet;

// The calls that the fakes received, in order, as "context name.method".
struct CallLog
{
    QStringList calls;
};

// State of a fake, kept in a map so that the tests can set what the real
// controller would only report. Deliberately without Q_OBJECT: a fake's
// meta-object holds exactly the members that the pages use, nothing of the
// test's own machinery, so that it can be compared with the real controller.
class FakeController : public QObject
{
public:
    FakeController(QString name, CallLog &log);

    // Sets a member's value and emits its notify signal.
    void setValue(const QString &key, const QVariant &value);
    virtual void reset() { state.clear(); }

protected:
    QVariant value(const QString &key, const QVariant &fallback = {}) const { return state.value(key, fallback); }
    void record(const QString &method) { log.calls.append(name + QLatin1Char('.') + method); }

private:
    QString name;
    CallLog &log;
    QVariantMap state;
};

class FakeNativeWallet : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QVariantMap review READ review NOTIFY changed)
    Q_PROPERTY(int stakingHeight READ stakingHeight CONSTANT)
public:
    using FakeController::FakeController;
    bool open() const { return value(QStringLiteral("open")).toBool(); }
    QVariantMap review() const { return value(QStringLiteral("review")).toMap(); }
    int stakingHeight() const { return 10000; }
    Q_INVOKABLE void hideWords();
    Q_INVOKABLE void lock();
Q_SIGNALS:
    void changed();
};

class FakeWallet : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY audioChanged)
public:
    using FakeController::FakeController;
    bool recording() const { return value(QStringLiteral("recording")).toBool(); }
    Q_INVOKABLE void stopVoice();
Q_SIGNALS:
    void audioChanged();
};

// Switches the language as the real preferences do: the translator of the
// language, the engine's UI language and a retranslation; nothing is stored.
class FakePreferences : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    FakePreferences(QString name, CallLog &log);
    ~FakePreferences() override;
    QString language() const { return current; }
    void setLanguage(const QString &language);
    void setEngine(QQmlEngine *engine) { this->engine = engine; }
    void reset() override;
Q_SIGNALS:
    void languageChanged();

private:
    QPointer<QQmlEngine> engine;
    QTranslator translator;
    QString current = QStringLiteral("cs");
};

class FakeNodeHost : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QStringList peers READ peers NOTIFY changed)
    Q_PROPERTY(int listenPort READ listenPort NOTIFY changed)
public:
    using FakeController::FakeController;
    QStringList peers() const { return value(QStringLiteral("peers")).toStringList(); }
    int listenPort() const { return value(QStringLiteral("listenPort"), 39480).toInt(); }
Q_SIGNALS:
    void changed();
};

class FakeDesktopStartup : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
public:
    using FakeController::FakeController;
    bool supported() const { return true; }
    bool enabled() const { return value(QStringLiteral("enabled")).toBool(); }
    void setEnabled(bool on) { setValue(QStringLiteral("enabled"), on); }
Q_SIGNALS:
    void changed();
};

class FakeWalletUpdates : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
public:
    using FakeController::FakeController;
    bool automatic() const { return value(QStringLiteral("automatic")).toBool(); }
Q_SIGNALS:
    void changed();
};

class FakeMobileTools : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool android READ android CONSTANT)
public:
    using FakeController::FakeController;
    bool android() const { return false; }
};

// A controller that the pages do not use yet: any member a page reads from
// it is a warning, and every test fails on warnings.
class FakeUnused : public FakeController
{
    Q_OBJECT
public:
    using FakeController::FakeController;
};

// Lets the QML tests steer the fakes: context property "fakes".
class FakeControl : public QObject
{
    Q_OBJECT
public:
    explicit FakeControl(FakeSet &set);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void set(const QString &controller, const QString &member, const QVariant &value);
    Q_INVOKABLE QStringList calls() const;
    Q_INVOKABLE void clearCalls();

private:
    FakeSet &fakes;
};

// One fake per root-context property of the program, published under the
// real names.
class FakeSet
{
public:
    FakeSet();
    ~FakeSet();

    // The fifteen names of the program ("pqStatusBadge" is null there too)
    // and "fakes".
    void publish(QQmlEngine *engine);
    FakeController *controller(const QString &name) const;
    const std::map<QString, std::unique_ptr<FakeController>> &controllers() const { return fakes; }
    CallLog log;

private:
    std::map<QString, std::unique_ptr<FakeController>> fakes;
    FakePreferences *preferences = nullptr;
    std::unique_ptr<FakeControl> control;
};

} // namespace zarn_qmltest
