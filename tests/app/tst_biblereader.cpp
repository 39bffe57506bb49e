/*
 * Checks the built-in Bible reader through its public calls: which language codes yield an
 * edition, how sections and chapters are ordered inside it, and how the reading place is kept. The
 * tests share one piece of state, the QSettings store, so main() names the application before they
 * run and init() empties the store before each test and data row. Readers are built as
 * temporaries, so nothing passes from one to the next in memory.
 */
#include "biblereader.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

class TstBibleReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QSettings().clear(); }

    void editionOnlyForExactCodes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("upper-case code") << QStringLiteral("CS");
        QTest::newRow("region suffix") << QStringLiteral("de_DE");
        QTest::newRow("unsupported") << QStringLiteral("fr");
        QTest::newRow("empty") << QString();
        // Joined to the resource folder, this would resolve back to biblia/cs, so the code has to
        // match as a whole and not merely form a usable path.
        QTest::newRow("path in the code") << QStringLiteral("../biblia/cs");
    }

    void editionOnlyForExactCodes()
    {
        QFETCH(QString, language);
        QVERIFY(BibleReader().edition(language).isEmpty());
    }

    // Every edition runs from the unnumbered preface through the numbered
    // books to the glossary and the notes.
    void editionFrontToBack_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cs") << QStringLiteral("cs");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
    }

    void editionFrontToBack()
    {
        QFETCH(QString, language);
        const QVariantMap edition = BibleReader().edition(language);
        QCOMPARE(edition.value(QStringLiteral("language")).toString(), language);
        const QVariantList sections = edition.value(QStringLiteral("sections")).toList();
        // One preface, 73 books, the glossary and the notes make 76, so a numbered book's index
        // equals its number. A mismatch leaves the test here, which keeps the at() calls below in
        // range.
        QCOMPARE(sections.size(), 76);
        const auto key = [&sections](qsizetype index) {
            return sections.at(index).toMap().value(QStringLiteral("key")).toString();
        };
        QCOMPARE(key(0), QStringLiteral("preface"));
        QCOMPARE(key(1), QStringLiteral("001"));
        QCOMPARE(key(73), QStringLiteral("073"));
        QCOMPARE(key(74), QStringLiteral("glossary"));
        QCOMPARE(key(75), QStringLiteral("notes"));
        // The default place is the first numbered book's first chapter.
        const QVariantMap first = sections.at(1).toMap().value(QStringLiteral("chapters")).toList().value(0).toMap();
        QCOMPARE(first.value(QStringLiteral("number")).toInt(), 1);
        const QVariantMap verse = first.value(QStringLiteral("rows")).toList().value(0).toMap();
        QCOMPARE(verse.value(QStringLiteral("id")).toString(), QStringLiteral("ZARN.001.001.001"));
    }

    // x is the section index and y the zero-based chapter index, so (1, 0) means section "001",
    // chapter number 1.
    void placeDefaultsToFirstNumberedBook() { QCOMPARE(BibleReader().savedPlace(), QPoint(1, 0)); }

    void placeSurvivesAnotherReader()
    {
        BibleReader().remember(5, 3);
        QSettings().sync();
        QCOMPARE(BibleReader().savedPlace(), QPoint(5, 3));
        // (0, 0) is a real place in the preface and must not be mistaken for an empty store, which
        // gives (1, 0).
        BibleReader().remember(0, 0);
        QCOMPARE(BibleReader().savedPlace(), QPoint(0, 0));
    }

    void assetBaseIsTheResourceFolder() { QCOMPARE(BibleReader().assetBase(), QStringLiteral("qrc:/biblia/")); }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veradic Coin"));
    QCoreApplication::setApplicationName(QStringLiteral("ZARN Wallet"));
    TstBibleReader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_biblereader.moc"
