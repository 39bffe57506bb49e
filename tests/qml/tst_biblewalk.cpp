// The real program reads the scripture on an X server: on a fresh home the
// chapter opens at the first numbered book's first chapter; a book found
// through the picker's search becomes the place, which the English and
// German editions keep; a second run of the program in the same home opens
// at that place. Pictures of each step, in the three languages, go into the
// folder the build names.
#include "application.h"
#include "walkdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Plain letters, as the walker types them; several books' titles hold it.
const QString query = QStringLiteral("proroka");

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// Supplies the steps for the scenario named on the command line. Each step pairs an action with a
// condition read back from the page, so every getter below must cope with a page, dialog or list
// that is not there yet.
class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString scenario, QString pictures)
        : BookWalker(std::move(pictures))
        , scenario(std::move(scenario))
    {
    }

private:
    // Gives -1 when there is no page. A page without the property reads as 0 instead, because an
    // invalid QVariant converts to 0, which is why openScripture checks the page's class before it
    // trusts place().
    int pageValue(const char *name) const
    {
        QQuickItem *item = page();
        return item ? item->property(name).toInt() : -1;
    }

    QString place() const { return QStringLiteral("%1 %2").arg(pageValue("bookIndex")).arg(pageValue("chapterIndex")); }

    QObject *picker() const
    {
        QQuickItem *item = page();
        return item ? item->property("picker").value<QObject *>() : nullptr;
    }

    QQuickItem *pickerPart(const char *name) const
    {
        QObject *dialog = picker();
        return dialog ? dialog->property(name).value<QQuickItem *>() : nullptr;
    }

    // Entry stays null when the list is missing, when the invocation fails, or when the view has
    // no item for index 0, so callers test the result before reading its text.
    QQuickItem *firstEntry() const
    {
        QQuickItem *entries = pickerPart("entries");
        QQuickItem *entry = nullptr;
        if (entries)
            QMetaObject::invokeMethod(entries, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, 0));
        return entry;
    }

    bool pickerOpen() const
    {
        QObject *dialog = picker();
        return dialog && dialog->property("opened").toBool();
    }

    // The first book after the first numbered one whose title holds the query.
    int bookMatchingQuery() const
    {
        QQuickItem *item = page();
        const QVariantList sections = item ? item->property("sections").toList() : QVariantList();
        // The query is lower case, so lowering each title makes the match ignore case. The scan
        // begins at index 0, and the search step accepts the result only above 1, which turns down
        // 0 and 1 as well as the -1 for no match.
        for (int i = 0; i < sections.size(); ++i)
            if (sections.at(i).toMap().value(QStringLiteral("title")).toString().toLower().contains(query))
                return i;
        return -1;
    }

    // The condition wants the edition's language to follow the setting while the place stays put.
    // It reads chosen through this when it runs; a value captured while the steps are being built
    // would still be -1.
    Step language(const QString &code)
    {
        return { QStringLiteral("read in ") + code,
            [this, code] { objects.value(QStringLiteral("preferences"))->setProperty("language", code); },
            [this, code] {
                QQuickItem *item = page();
                return item && item->property("edition").toMap().value(QStringLiteral("language")).toString() == code
                    && place() == QStringLiteral("%1 0").arg(chosen);
            } };
    }

    Step openScripture(const QString &label)
    {
        return { QStringLiteral("turn to the scripture"),
            [this] { turnTo(6); },
            [this, label] {
                QQuickItem *item = page();
                // QML may add a generated suffix to a type's class name, so only the beginning is
                // compared. The place is printed just before the condition succeeds, so nothing is
                // reported while another page is still showing.
                if (!item
                    || !QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("BiblePage"))
                    || !named(QStringLiteral("bibleBook")))
                    return false;
                print(label + QLatin1Char(' ') + place());
                return true;
            } };
    }

    std::vector<Step> scenarioSteps() override
    {
        // The second run neither searches nor chooses; it reports where the scripture opens, and
        // the test compares that with the place printed by the first run.
        if (scenario == QLatin1String("again"))
            return {
                openBook(), openScripture(QStringLiteral("reopened")), picture(QStringLiteral("06-after-restart-cs"))
            };
        return {
            openBook(),
            openScripture(QStringLiteral("opened")),
            picture(QStringLiteral("01-first-chapter-cs")),
            { QStringLiteral("open the book list"),
                [this] { click(named(QStringLiteral("bibleBook"))); },
                [this] { return pickerOpen() && pickerPart("search"); } },
            { QStringLiteral("search the list"),
                [this] {
                    // The expected index comes from the page's own sections before anything is
                    // typed, so the later check on the chosen book does not depend on how the
                    // picker filters its list.
                    chosen = bookMatchingQuery();
                    type(pickerPart("search"), query);
                },
                [this] {
                    QQuickItem *entry = firstEntry();
                    return chosen > 1 && entry && entry->property("text").toString().toLower().contains(query);
                } },
            picture(QStringLiteral("02-search-cs")),
            { QStringLiteral("choose the book"),
                [this] { click(firstEntry()); },
                [this] {
                    // Both must hold: the dialog has closed and the page stands at the first
                    // chapter of the expected book. With chosen at 20, for example, place() must
                    // read "20 0".
                    if (pickerOpen() || place() != QStringLiteral("%1 0").arg(chosen))
                        return false;
                    print(QStringLiteral("place ") + place());
                    return true;
                } },
            picture(QStringLiteral("03-chosen-cs")),
            language(QStringLiteral("en")),
            picture(QStringLiteral("04-chosen-en")),
            language(QStringLiteral("de")),
            picture(QStringLiteral("05-chosen-de")),
        };
    }

    QString scenario;
    int chosen = -1;
};

int runScenario(char **argv)
{
    // argv: program --scenario NAME PICTURES
    qInstallMessageHandler(recordMessage);
    Walker walker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // A count of 1 keeps the scenario arguments from the program, which then sees just its own
    // name. The walker has already copied them from argv.
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstBibleWalk : public QObject
{
    Q_OBJECT

private:
    Outcome run(const QString &scenario)
    {
        // Both scenarios get the same home inside scratch, and that shared folder is what can
        // carry the place from one process to the next. QTemporaryDir removes it when the test
        // object goes.
        return zarn_walk::runWalk({ QStringLiteral("--scenario"), scenario, QStringLiteral(ZARN_WALK_PICTURES) },
            scratch.filePath(QStringLiteral("home")),
            120000);
    }

    QTemporaryDir scratch;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Old pictures are cleared first, so whatever lies in the folder afterwards came from this
        // run.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
    }

    void placeSurvivesARestart()
    {
        const Outcome first = run(QStringLiteral("first"));
        checkRun(first);
        QCOMPARE(valueAfter(first.lines, QStringLiteral("opened")), QStringLiteral("1 0"));
        const QString place = valueAfter(first.lines, QStringLiteral("place"));
        // The place must differ from the opening one. If it were still "1 0", the second run would
        // match even when nothing had been kept.
        QVERIFY2(!place.isEmpty() && place != QStringLiteral("1 0"), qPrintable(first.all));

        const Outcome again = run(QStringLiteral("again"));
        checkRun(again);
        QCOMPARE(valueAfter(again.lines, QStringLiteral("reopened")), place);
    }
};

int main(int argc, char **argv)
{
    // The scenario branch comes before QCoreApplication is created, since zarn_app::run needs the
    // process for its own application. Four arguments are required because runScenario reads
    // argv[2] and argv[3] unchecked.
    if (argc >= 4 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstBibleWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_biblewalk.moc"
