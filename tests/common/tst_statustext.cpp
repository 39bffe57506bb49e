/*
 * Checks that a StatusText, made once from a Czech source text and its arguments, gives its words
 * in whatever language is set when it is read. Two in-memory translators hold the English and
 * German texts, and switchTo installs one of them, or none for Czech, together with the matching
 * default locale. Each table row carries one text and its three expected readings, and the test
 * reads the same object in one language after another. A last test covers equality.
 */
#include "common/statustext.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {
// English and German for the few sources below, as the translation files would give them.
class Catalogue : public QTranslator
{
public:
    // Takes texts keyed by context, a bar and the source, as translate() puts the key together.
    explicit Catalogue(const QHash<QString, QString> &texts) : texts(texts) { }
    // A QTranslator that has loaded no file reports itself as empty, and installTranslator()
    // returns false for an empty one. The texts here are in the hash, which the base class does
    // not know of.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A key that is not in the hash gives a null QString, on which Qt falls back to the source
        // text. An empty but non-null string would be shown as the translation.
        return texts.value(QString::fromUtf8(context) + u'|' + QString::fromUtf8(source));
    }

private:
    QHash<QString, QString> texts;
};

// Must equal the part before the bar in the catalogue keys, or no text would be found.
const char *const context = "Probe";

// An amount kept with a decimal comma, written with the decimal sign of the language when read.
QString withLanguageDecimal(const QString &amount)
{
    QString shown = amount;
    // QLocale() is the default locale that switchTo sets, so the result depends on when this runs:
    // "1 000,5" becomes "1 000.5" in English and stays as it is in Czech and German.
    return shown.replace(u',', QLocale().decimalPoint());
}
} // namespace

class TstStatusText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsInLanguageOfTheMoment_data();
    void readsInLanguageOfTheMoment();
    void equalWhenMadeAlike();
    void cleanup();

private:
    void switchTo(const QString &language);

    Catalogue english { {
        { u"Probe|Uzel běží."_s, u"The node is running."_s },
        { u"Probe|Peer naslouchá na portu %1."_s, u"The peer listens on port %1."_s },
        { u"Probe|Přijato %L1 bloků."_s, u"Received %L1 blocks."_s },
        { u"Probe|Výkon %1 H/s."_s, u"Rate %1 H/s."_s },
        { u"Probe|Řádek %1: %2"_s, u"Line %1: %2"_s },
        { u"Probe|Částka chybí."_s, u"The amount is missing."_s },
        { u"Probe|Pool odpověděl: %1"_s, u"The pool answered: %1"_s },
        { u"Probe|%1 z %2"_s, u"%1 of %2"_s },
    } };
    // The last entry puts %2 before %1, for the row about a translation that changes the order.
    Catalogue german { {
        { u"Probe|Uzel běží."_s, u"Der Knoten läuft."_s },
        { u"Probe|Peer naslouchá na portu %1."_s, u"Der Peer lauscht auf Port %1."_s },
        { u"Probe|Přijato %L1 bloků."_s, u"%L1 Blöcke empfangen."_s },
        { u"Probe|Výkon %1 H/s."_s, u"Leistung %1 H/s."_s },
        { u"Probe|Řádek %1: %2"_s, u"Zeile %1: %2"_s },
        { u"Probe|Částka chybí."_s, u"Der Betrag fehlt."_s },
        { u"Probe|Pool odpověděl: %1"_s, u"Der Pool antwortete: %1"_s },
        { u"Probe|%1 z %2"_s, u"%2: %1"_s },
    } };
};

// Both catalogues are removed first, so at most one is installed; removing one that is not
// installed does no harm. For "cs" none is added and the sources show through.
void TstStatusText::switchTo(const QString &language)
{
    QCoreApplication::removeTranslator(&english);
    QCoreApplication::removeTranslator(&german);
    if (language == u"en"_s)
        QCoreApplication::installTranslator(&english);
    else if (language == u"de"_s)
        QCoreApplication::installTranslator(&german);
    // The translators change only the words. Digit grouping and the decimal sign come from the
    // default locale, so the two must be switched together.
    QLocale::setDefault(QLocale(language));
}

// Qt Test calls this after each row, also after a failed one, so no language is carried over to
// the next.
void TstStatusText::cleanup()
{
    switchTo(u"cs"_s);
}

void TstStatusText::readsInLanguageOfTheMoment_data()
{
    QTest::addColumn<StatusText>("text");
    QTest::addColumn<QString>("cs");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("de");

    // The Czech locale separates groups of digits with a no-break space, which would look like a
    // plain space if typed into the expected text.
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("plain") << StatusText(context, "Uzel běží.") << u"Uzel běží."_s << u"The node is running."_s
                           << u"Der Knoten läuft."_s;
    // A plain %1 leaves the number ungrouped, as a port should be; the next row has %L1 in its
    // source and gets the separators of the language.
    QTest::newRow("port, no grouping") << StatusText(context, "Peer naslouchá na portu %1.").arg(40000)
                                       << u"Peer naslouchá na portu 40000."_s << u"The peer listens on port 40000."_s
                                       << u"Der Peer lauscht auf Port 40000."_s;
    QTest::newRow("count, grouped") << StatusText(context, "Přijato %L1 bloků.").arg(1234567)
                                    << u"Přijato 1"_s + nbsp + u"234"_s + nbsp + u"567 bloků."_s
                                    << u"Received 1,234,567 blocks."_s << u"1.234.567 Blöcke empfangen."_s;
    // The decimal sign follows the language although the source has a plain %1, for which
    // QString::arg would write 7.25 everywhere.
    QTest::newRow("decimal sign") << StatusText(context, "Výkon %1 H/s.").arg(7.25, 'f', 2) << u"Výkon 7,25 H/s."_s
                                  << u"Rate 7.25 H/s."_s << u"Leistung 7,25 H/s."_s;
    // The amount is given with a function, which has to run at each reading and not when the text
    // is made; otherwise the English reading would keep the comma.
    QTest::newRow("amount rewritten") << StatusText(context, "Výkon %1 H/s.").arg(u"1 000,5"_s, &withLanguageDecimal)
                                      << u"Výkon 1 000,5 H/s."_s << u"Rate 1 000.5 H/s."_s
                                      << u"Leistung 1 000,5 H/s."_s;
    // An argument that is itself a StatusText is translated along with the text around it.
    QTest::newRow("translated part")
        << StatusText(context, "Řádek %1: %2").arg(3).arg(StatusText(context, "Částka chybí."))
        << u"Řádek 3: Částka chybí."_s << u"Line 3: The amount is missing."_s << u"Zeile 3: Der Betrag fehlt."_s;
    // A pool's own words are never translated, and a placeholder inside them is not filled.
    QTest::newRow("outside text as given")
        << StatusText(context, "Pool odpověděl: %1").arg(u"Uzel běží. %1 %2"_s) << u"Pool odpověděl: Uzel běží. %1 %2"_s
        << u"The pool answered: Uzel běží. %1 %2"_s << u"Der Pool antwortete: Uzel běží. %1 %2"_s;
    // Arguments belong to their numbers and not to their places, so German "%2: %1" with a and b
    // reads "b: a".
    QTest::newRow("translation reorders")
        << StatusText(context, "%1 z %2").arg(u"a"_s).arg(u"b"_s) << u"a z b"_s << u"a of b"_s << u"b: a"_s;
    QTest::newRow("outside detail appended")
        << StatusText(context, "Uzel běží.") + u" (RPC -5)"_s << u"Uzel běží. (RPC -5)"_s
        << u"The node is running. (RPC -5)"_s << u"Der Knoten läuft. (RPC -5)"_s;
    // The first words equal a source in the catalogue, yet verbatim text is neither looked up nor
    // searched for placeholders.
    QTest::newRow("verbatim") << StatusText::verbatim(u"Uzel běží. 100 %1"_s) << u"Uzel běží. 100 %1"_s
                              << u"Uzel běží. 100 %1"_s << u"Uzel běží. 100 %1"_s;
    QTest::newRow("empty") << StatusText() << QString() << QString() << QString();
}

void TstStatusText::readsInLanguageOfTheMoment()
{
    QFETCH(StatusText, text);
    QFETCH(QString, cs);
    QFETCH(QString, en);
    QFETCH(QString, de);
    const QHash<QString, QString> expected { { u"cs"_s, cs }, { u"en"_s, en }, { u"de"_s, de } };
    // The same text, made once, read in each language in turn and back in Czech.
    for (const QString &language : { u"cs"_s, u"en"_s, u"de"_s, u"en"_s, u"cs"_s }) {
        switchTo(language);
        QCOMPARE(text.toString(), expected.value(language));
    }
    // By now the language is Czech again. Whether the text is empty must agree with what it reads
    // as.
    QCOMPARE(text.isEmpty(), text.toString().isEmpty());
}

// Equality goes by how a text was made and not by what it reads as at the moment.
void TstStatusText::equalWhenMadeAlike()
{
    const StatusText port = StatusText(context, "Peer naslouchá na portu %1.").arg(40000);
    QVERIFY(port == StatusText(context, "Peer naslouchá na portu %1.").arg(40000));
    QVERIFY(!(port == StatusText(context, "Peer naslouchá na portu %1.").arg(40001)));
    // Both read the same, but one was given a number and the other a string, so they differ.
    QVERIFY(!(port == StatusText(context, "Peer naslouchá na portu %1.").arg(u"40000"_s)));
    QVERIFY(!(StatusText(context, "Uzel běží.") == StatusText("Other", "Uzel běží.")));
    // These two read alike in Czech only: in English the first becomes "The node is running." and
    // the verbatim one stays Czech.
    QVERIFY(!(StatusText(context, "Uzel běží.") == StatusText::verbatim(u"Uzel běží."_s)));
}

// Translators are installed on the application object, so the test needs a QCoreApplication but no
// GUI.
QTEST_GUILESS_MAIN(TstStatusText)
#include "tst_statustext.moc"
