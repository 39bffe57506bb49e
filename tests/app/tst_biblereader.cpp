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
        QTest::newRow("path in the code") << QStringLiteral("../biblia/cs");
    }

    void editionOnlyForExactCodes()
    {
        QFETCH(QString, language);
        QVERIFY(BibleReader().edition(language).isEmpty());
    }

    void placeDefaultsToFirstNumberedBook() { QCOMPARE(BibleReader().savedPlace(), QPoint(1, 0)); }

    void placeSurvivesAnotherReader()
    {
        BibleReader().remember(5, 3);
        QSettings().sync();
        QCOMPARE(BibleReader().savedPlace(), QPoint(5, 3));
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
