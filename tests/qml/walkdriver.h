#pragma once

// Shared by the tests that drive the real program through the book: their
// output lines, the step type of a run, and the walker that runs the steps
// in the program's window, finding, clicking and typing as a user would.
#include "application.h"
#include "layoutselftest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMessageLogContext>
#include <QProcess>
#include <QRegularExpression>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace zarn_walk {

inline void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Messages from QML (bindings, type errors, missing members, imports) and
// from the Qt Quick scene; the wallet's own log lines are other tests' topic.
inline bool fromQml(const QMessageLogContext &context, const QString &message)
{
    const QLatin1String category(context.category ? context.category : "");
    return category == QLatin1String("qml") || category == QLatin1String("js")
        || category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick"))
        || message.contains(QLatin1String(".qml")) || message.contains(QLatin1String("qrc:/"));
}

// A message handler: every warning is printed, QML ones marked, so the
// driver can fail the run on them.
inline void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const QString text = QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message;
    print((fromQml(context, message) ? QStringLiteral("qml warning: ") : QStringLiteral("log: ")) + text);
}

// One step of a run: an action, then a condition that must come true
// within the time limit.
struct Step
{
    QString name;
    std::function<void()> act;
    std::function<bool()> done;
    int limitMs = 5000;
    // What is still missing, printed when the step times out.
    std::function<QString()> missing = {};
};

// What one run of a scenario printed.
struct Outcome
{
    QStringList lines;
    QString all;
};

// Runs this executable with `arguments` (the scenario's own) in a fresh
// home, as the program would run for a user, and collects what it printed.
inline Outcome runWalk(const QStringList &arguments, const QString &home, int timeoutMs)
{
    QDir().mkpath(home + QStringLiteral("/.run"));
    QFile::setPermissions(
        home + QStringLiteral("/.run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    const QString all = QString::fromUtf8(process.readAll());
    return { all.split(QLatin1Char('\n'), Qt::SkipEmptyParts), all };
}

// The rest of the first printed line that starts with `label` and a blank.
inline QString valueAfter(const QStringList &lines, const QString &label)
{
    for (const QString &line : lines)
        if (line.startsWith(label + QLatin1Char(' ')))
            return line.mid(label.size() + 1);
    return {};
}

// A run passes when it ended with 0, QML gave no warning and every picture
// was written.
inline void checkRun(const Outcome &outcome)
{
    // QTest cuts a long message short: the end of a failed run tells why.
    QVERIFY2(outcome.lines.contains(QStringLiteral("exit 0")), qPrintable(outcome.lines.mid(outcome.lines.size() - 12).join(QLatin1Char('\n'))));
    const QStringList warnings = outcome.lines.filter(QRegularExpression(QStringLiteral("^qml warning: ")));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY2(outcome.lines.filter(QStringLiteral("could not write")).isEmpty(), qPrintable(outcome.all));
}

// Watches the program start, then runs the steps of one scenario in its
// window, writing a picture when a step times out. The program exits with 0
// after the last step, else with 1.
// Appends the steps of `more` to `steps`.
inline void append(std::vector<Step> &steps, std::vector<Step> more)
{
    for (Step &step : more)
        steps.push_back(std::move(step));
}

class BookWalker : public zarn_app::ApplicationObserver
{
public:
    explicit BookWalker(QString pictures) : pictures(std::move(pictures)) { }

    void constructed(QObject *object, const QString &name) override { objects.insert(name, object); }
    void published(const QString &) override { }

    void loaded(QQmlApplicationEngine &engine) override
    {
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        wallet = objects.value(QStringLiteral("nativeWallet"));
        if (!window || !wallet) {
            print(QStringLiteral("no window"));
            QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
            return;
        }
        objects.value(QStringLiteral("preferences"))->setProperty("language", QStringLiteral("cs"));
        // The post-quantum reminder is modal and comes by itself with a new
        // wallet; walks about other chapters start as a user who declined it.
        objects.value(QStringLiteral("preferences"))->setProperty("showProtectionReminder", remindOfProtection());
        window->resize(1180, 780);
        steps = scenarioSteps();
        QTimer::singleShot(300, window, [this] { runStep(0); });
    }

protected:
    // The steps of the scenario the walker was made for.
    virtual std::vector<Step> scenarioSteps() = 0;
    virtual bool remindOfProtection() const { return false; }

    // Pictures of what the last step left in Czech, English and German
    // ("NAME-cs.png" and so on); the book is left in Czech, whose texts the
    // steps click.
    std::vector<Step> inLanguages(const QString &name)
    {
        std::vector<Step> steps;
        for (const char *language : { "cs", "en", "de" }) {
            steps.push_back(speak(QLatin1String(language)));
            steps.push_back(picture(name + QLatin1Char('-') + QLatin1String(language)));
        }
        steps.push_back(speak(QStringLiteral("cs")));
        return steps;
    }

    Step speak(const QString &language)
    {
        return { QStringLiteral("speak ") + language,
            [this, language] { objects.value(QStringLiteral("preferences"))->setProperty("language", language); },
            [this, language] {
                return objects.value(QStringLiteral("preferences"))->property("language").toString() == language;
            } };
    }

    QQuickItem *page() const
    {
        QQuickItem *loader = zarn_app::findVisualItem(window->contentItem(), QStringLiteral("pageLoader"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    // The first item of the page, depth first, that is shown and passes.
    QQuickItem *shown(const std::function<bool(QQuickItem *)> &test) const
    {
        QQuickItem *root = page();
        return root ? findVisual(root, [&test](QQuickItem *item) { return item->isVisible() && test(item); }) : nullptr;
    }

    // The first shown item anywhere in the window, the popups included.
    QQuickItem *anywhere(const std::function<bool(QQuickItem *)> &test) const
    {
        return findVisual(window->contentItem(), [&test](QQuickItem *item) { return item->isVisible() && test(item); });
    }

    QQuickItem *anywhere(const QString &name) const
    {
        return anywhere([&name](QQuickItem *item) { return item->objectName() == name; });
    }

    QQuickItem *button(const QString &text) const
    {
        return shown([&text](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == text;
        });
    }

    QQuickItem *field(const QString &placeholder) const
    {
        return shown(
            [&placeholder](QQuickItem *item) { return item->property("placeholderText").toString() == placeholder; });
    }

    QQuickItem *named(const QString &name) const
    {
        return shown([&name](QQuickItem *item) { return item->objectName() == name; });
    }

    QQuickItem *paragraph(const QString &text) const
    {
        return shown([&text](QQuickItem *item) {
            return !item->inherits("QQuickAbstractButton") && item->property("text").toString() == text;
        });
    }

    // Scrolls the page so that the item is in view.
    void scrollTo(QQuickItem *item)
    {
        auto *scroll = window->findChild<QQuickItem *>(QStringLiteral("pageScroll"));
        if (item && scroll) {
            const QPointF top = item->mapToItem(scroll, QPointF(0, 0));
            if (top.y() < 0 || top.y() + item->height() > scroll->height())
                scroll->setProperty("contentY", scroll->property("contentY").toReal() + top.y() - 20);
        }
    }

    // Lays out now what waits for the window's next frame (a column places
    // its items only then), innermost first, so that every item stands
    // where that frame will show it.
    static void layOut(QQuickItem *item)
    {
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            layOut(child);
        item->ensurePolished();
    }

    // Brings the item into view and clicks its middle, where the user
    // would see it.
    bool click(QQuickItem *item)
    {
        if (!item) {
            print(QStringLiteral("nothing to click"));
            return false;
        }
        layOut(window->contentItem());
        scrollTo(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // Letters, digits, hyphens and blanks: what the passwords, words and
    // amounts of the scenarios are made of.
    void type(QQuickItem *item, const QString &text)
    {
        if (!click(item))
            return;
        for (const QChar character : text)
            QTest::keyClick(window, character.toLatin1());
    }

    void turnTo(int chapter) { QMetaObject::invokeMethod(window, "turnTo", Q_ARG(QVariant, QVariant(chapter))); }

    bool isOpen() const { return wallet->property("open").toBool(); }
    QString statusText() const { return wallet->property("status").toString(); }

    void save(const QString &name)
    {
        const QString path = QDir(pictures).filePath(name + QStringLiteral(".png"));
        print(QStringLiteral("%1 %2").arg(
            window->grabWindow().save(path) ? QStringLiteral("wrote") : QStringLiteral("could not write"), path));
    }

    // A step that only takes the picture of what the last step left.
    Step picture(const QString &name)
    {
        return { QStringLiteral("picture ") + name, [this, name] { save(name); }, [] { return true; } };
    }

    Step openBook()
    {
        return { QStringLiteral("open the book"),
            [this] { QMetaObject::invokeMethod(window, "openBook"); },
            [this] { return window->property("bookOpened").toBool() && page(); } };
    }

    // The own-node chapter, with its install button.
    Step openOwnNodeChapter()
    {
        return { QStringLiteral("open the own-node chapter"),
            [this] { turnTo(12); },
            [this] { return named(QStringLiteral("installOwnNode")) != nullptr; } };
    }

    QString pictures;
    QHash<QString, QObject *> objects;
    QQuickWindow *window = nullptr;
    QObject *wallet = nullptr;

private:
    static QQuickItem *findVisual(QQuickItem *item, const std::function<bool(QQuickItem *)> &test)
    {
        if (test(item))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findVisual(child, test))
                return found;
        return nullptr;
    }

    void runStep(size_t index)
    {
        if (index == steps.size()) {
            QCoreApplication::exit(0);
            return;
        }
        steps[index].act();
        waitFor(index, steps[index].limitMs / 50);
    }

    void waitFor(size_t index, int attempts)
    {
        const Step &step = steps[index];
        if (step.done()) {
            print(QStringLiteral("step %1 done").arg(step.name));
            // A moment for the scene to settle before the next step acts on it.
            QTimer::singleShot(150, window, [this, index] { runStep(index + 1); });
            return;
        }
        if (attempts <= 0) {
            print(QStringLiteral("step %1 timed out; status '%2'%3")
                      .arg(step.name, statusText(), step.missing ? QStringLiteral("; ") + step.missing() : QString()));
            save(QStringLiteral("failed-") + step.name);
            QCoreApplication::exit(1);
            return;
        }
        QTimer::singleShot(50, window, [this, index, attempts] { waitFor(index, attempts - 1); });
    }

    std::vector<Step> steps;
};

} // namespace zarn_walk
