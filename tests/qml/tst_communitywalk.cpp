// The real program against the local network's chat and ad catalog: two
// programs at once join the same chat room and read each other's messages,
// the second reports the first one's message, then opts in to ads and shows
// a campaign of the catalog in its footer. Pictures of the chat and ads
// chapters in Czech, English and German go into the folder the build names.
#include "application.h"

#include "localnetwalk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// Both runs and the test that starts them use these constants: each run posts one text and waits
// for the other, and the test compares the printed line with the same value, so a match is exact
// down to case and spacing.
const QString firstText = QStringLiteral("Pokoj vam od prvniho");
const QString secondText = QStringLiteral("I tobe pokoj od druheho");

// One class plays both parts. The scenario name picks the branch in scenarioSteps(), and the two
// branches depend on each other across processes: each has a step that finishes only after the
// other program has posted.
class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString scenario, QString pictures)
        : BookWalker(std::move(pictures))
        , scenario(std::move(scenario))
    {
    }

private:
    // The callers use the result without a null check, so the name has to be in objects before a
    // step touches the chat.
    QObject *chat() const { return objects.value(QStringLiteral("confessional")); }
    QObject *ads() const { return objects.value(QStringLiteral("walletAds")); }

    // The body of the first message of the room that is (or is not) ours.
    QString messageBody(bool mine) const
    {
        // The first match in list order wins, and a room without one gives an empty string, which
        // the steps read as "not there yet". That fits a room with one message from each side; a
        // later message of the same side would stay hidden behind the first.
        for (const QVariant &entry : chat()->property("messages").toList()) {
            const QVariantMap message = entry.toMap();
            if (message.value(QStringLiteral("mine")).toBool() == mine)
                return message.value(QStringLiteral("body")).toString();
        }
        return {};
    }

    QQuickItem *footerItem(const QString &name) const
    {
        auto *footer = window->property("footer").value<QQuickItem *>();
        return footer ? zarn_app::findVisualItem(footer, name) : nullptr;
    }

    std::vector<Step> joinRoom()
    {
        return {
            { QStringLiteral("the chat chapter"),
                [this] { turnTo(9); },
                [this] { return !chat()->property("rooms").toList().isEmpty() && named(QStringLiteral("confessionalRooms")); },
                20000 },
            { QStringLiteral("join the confessional"),
                [this] {
                    const QVariantList rooms = chat()->property("rooms").toList();
                    // The room is chosen by its code, not by its place in the list. The index has
                    // to be set before the click below, because without it the button would act on
                    // whatever room was current.
                    for (int i = 0; i < rooms.size(); ++i)
                        if (rooms.at(i).toMap().value(QStringLiteral("code")) == QLatin1String("zpovednice"))
                            named(QStringLiteral("confessionalRooms"))->setProperty("currentIndex", i);
                    // Buttons here and in post() are found by their Czech labels, so these steps
                    // have to come before pictures() changes the language.
                    click(button(QStringLiteral("Vstoupit")));
                },
                [this] { return chat()->property("joined").toBool(); },
                20000 },
        };
    }

    Step post(const QString &text)
    {
        // The step is done when our own message has come back in the room's list, not when the
        // button was clicked. As messageBody() looks at the first message only, this works for one
        // post in a run.
        return { QStringLiteral("post"),
            [this, text] {
                type(named(QStringLiteral("confessionalMessage")), text);
                click(button(QStringLiteral("Odeslat zprávu")));
            },
            [this, text] { return messageBody(true) == text; },
            20000 };
    }

    // Waits for the other program's message, which comes with a poll.
    Step read(const QString &text)
    {
        // There is nothing to do here but wait. The limit is longer than elsewhere because it also
        // covers the other program's start, its joining and its posting. The line is printed only
        // after the text matched, and the test looks for it in the output.
        return { QStringLiteral("read the other one"),
            [] { },
            [this, text] {
                if (messageBody(false) != text)
                    return false;
                print(QStringLiteral("read ") + text);
                return true;
            },
            90000 };
    }

    // Pictures of the chat and the ads chapters in one language.
    std::vector<Step> pictures(const QString &language)
    {
        // Each picture follows a step that waits for an item of its chapter, so that the page is
        // there before it is taken. The file names carry the language, for example chat-de and
        // ads-de, and the test looks for exactly these names.
        return {
            { QStringLiteral("language ") + language,
                [this, language] {
                    objects.value(QStringLiteral("preferences"))->setProperty("language", language);
                    turnTo(9);
                },
                [this] { return named(QStringLiteral("confessionalHistory")) != nullptr; },
                10000 },
            picture(QStringLiteral("chat-") + language),
            { QStringLiteral("ads in ") + language, [this] { turnTo(11); },
                [this] { return named(QStringLiteral("receiveZarnAds")) != nullptr; } },
            picture(QStringLiteral("ads-") + language),
        };
    }

    std::vector<Step> scenarioSteps() override
    {
        std::vector<Step> steps { openBook() };
        for (Step &step : joinRoom())
            steps.push_back(std::move(step));
        // The first program posts before it waits, the second waits before it posts. If both began
        // by reading, neither would ever post and both would run out of time. A scenario name
        // other than "first" takes the second part.
        if (scenario == QLatin1String("first")) {
            steps.push_back(post(firstText));
            steps.push_back(read(secondText));
            steps.push_back(picture(QStringLiteral("chat-first-cs")));
            return steps;
        }
        steps.push_back(read(firstText));
        steps.push_back(post(secondText));
        // The answer is awaited as Czech text in the error property, which carries the good news
        // too, so this also has to precede the change of language.
        steps.push_back({ QStringLiteral("report the first one"),
            [this] { click(named(QStringLiteral("chatReport"))); },
            [this] { return chat()->property("error").toString() == QStringLiteral("Zpráva byla nahlášena."); },
            20000 });
        steps.push_back(picture(QStringLiteral("chat-second-reported-cs")));
        steps.push_back({ QStringLiteral("opt in to ads"),
            [this] {
                turnTo(11);
                click(named(QStringLiteral("receiveZarnAds")));
                click(named(QStringLiteral("showZarnAdsWhileLocked")));
            },
            [this] {
                // The card is looked for in the footer alone, and it has to be visible with a
                // titled campaign behind it; a card that merely exists does not finish the step.
                QQuickItem *card = footerItem(QStringLiteral("adCard"));
                const QString title = ads()->property("current").toMap().value(QStringLiteral("title")).toString();
                if (!card || !card->isVisible() || title.isEmpty())
                    return false;
                print(QStringLiteral("campaign ") + title);
                return true;
            },
            20000 });
        // Only the second program takes the pictures in three languages, so the two processes
        // never write the same file.
        for (const QString &language : { QStringLiteral("cs"), QStringLiteral("en"), QStringLiteral("de") })
            for (Step &step : pictures(language))
                steps.push_back(std::move(step));
        return steps;
    }

    QString scenario;
};

int runScenario(char **argv)
{
    // argv: program --scenario NAME PICTURES
    qInstallMessageHandler(recordMessage);
    Walker walker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // A count of 1 passes on the program's own name only, so that the program under test does not
    // meet the scenario arguments.
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstCommunityWalk : public QObject
{
    Q_OBJECT

    // Starts one scenario in a fresh home, as runWalk does, without waiting.
    std::unique_ptr<QProcess> start(const QString &scenario)
    {
        // Each scenario gets its own home, such as home-first, so the two programs running at once
        // share no settings, data or cache.
        const QString home = scratch.filePath(QStringLiteral("home-") + scenario);
        QDir().mkpath(home + QStringLiteral("/.run"));
        // A runtime directory has to belong to its owner alone; Qt warns about wider permissions,
        // and the warning would end up in the output that is checked.
        QFile::setPermissions(home + QStringLiteral("/.run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        // The same executable is started again, and main() tells the two roles apart by these
        // arguments. Their order has to match argv[1] to argv[3] there. The caller owns the
        // process, and destroying a QProcess that still runs kills it.
        process->start(QCoreApplication::applicationFilePath(),
                       { QStringLiteral("--scenario"), scenario, QStringLiteral(ZARN_WALK_PICTURES) });
        return process;
    }

    static Outcome finish(QProcess &process)
    {
        // A run that hangs is killed after 240 seconds, and what it printed until then is still
        // returned, so a failure can show how far it came.
        if (!process.waitForFinished(240000))
            process.kill();
        const QString all = QString::fromUtf8(process.readAll());
        return { all.split(QLatin1Char('\n'), Qt::SkipEmptyParts), all };
    }

    // Declared before the network process, so it is destroyed after it and the folder outlasts the
    // process that writes there.
    QTemporaryDir scratch;
    QProcess network;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Old pictures are removed first; otherwise the check at the end could be met by files of
        // an earlier run.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The log path has to be in the environment before the network starts, because a running
        // process does not see later changes. The test reads this file at the end.
        environment.insert(QStringLiteral("ZARN_LOCALNET_LOG"), scratch.filePath(QStringLiteral("requests.log")));
        network.setProcessEnvironment(environment);
        QVERIFY2(zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain"))) > 0,
            "the local network serves the chat and the catalog where the program looks for them");
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void twoProgramsTalkAndOneSeesAnAd()
    {
        // Both have to be started before either is waited for, as each needs the other's message
        // to get to its end.
        const auto first = start(QStringLiteral("first"));
        const auto second = start(QStringLiteral("second"));
        const Outcome secondRun = finish(*second);
        const Outcome firstRun = finish(*first);
        checkRun(firstRun);
        checkRun(secondRun);
        // A failed check inside checkRun() leaves only that function, so the test has to stop here
        // by itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAfter(firstRun.lines, QStringLiteral("read")), secondText);
        QCOMPARE(valueAfter(secondRun.lines, QStringLiteral("read")), firstText);
        QCOMPARE(valueAfter(secondRun.lines, QStringLiteral("campaign")), QStringLiteral("Svíce poutníka"));

        // The service got the report, and the catalog was read once.
        QFile log(scratch.filePath(QStringLiteral("requests.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        int reports = 0;
        int catalogs = 0;
        // The log holds one JSON object a line. The empty piece after the last newline parses to
        // an empty object and adds 0 to both counts.
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            reports += entry.value(QStringLiteral("program")) == QLatin1String("chat")
                && entry.value(QStringLiteral("method")) == QLatin1String("report");
            // Any request to the ads service counts, from either program, so a total of 1 also
            // shows that the later visits to the ads chapter caused no second one.
            catalogs += entry.value(QStringLiteral("program")) == QLatin1String("ads");
        }
        QCOMPARE(reports, 1);
        QCOMPARE(catalogs, 1);
        for (const QString &name : { QStringLiteral("chat-cs"), QStringLiteral("chat-en"), QStringLiteral("chat-de"),
                                    QStringLiteral("ads-cs"), QStringLiteral("ads-en"), QStringLiteral("ads-de") })
            QVERIFY2(QFile::exists(QDir(QStringLiteral(ZARN_WALK_PICTURES)).filePath(name + QStringLiteral(".png"))),
                     qPrintable(name));
    }
};

int main(int argc, char **argv)
{
    // This comes before the QCoreApplication below, since a process may have only one application
    // object and the scenario runs the whole program. The count makes sure that argv[3] exists.
    if (argc >= 4 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstCommunityWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_communitywalk.moc"
