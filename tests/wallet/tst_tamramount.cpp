/*
 * Pins down how ZARN amounts, kept as qint64 atoms at 100000000 to the coin, are turned into text
 * and read back. Some tests turn typed text into atoms, others turn atoms or decimal text into
 * grouped text, and a sampled comparison ties the two writers, amountText() and formatCanonical(),
 * to each other. The last tests add the interface language, set through the process-wide default
 * QLocale; cleanup() puts that back after each row, so rows do not depend on their order.
 */
#include "tamramount.h"

#include <QLocale>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TstTamrAmount : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseAmount_data();
    void parseAmount();
    void normalizeInput_data();
    void normalizeInput();
    void formatCanonical_data();
    void formatCanonical();
    void groupFraction_data();
    void groupFraction();
    void amountText_data();
    void amountText();
    void amountTextMatchesFormatCanonical();
    void shownAmount_data();
    void shownAmount();
    void readTypedAmount_data();
    void readTypedAmount();
    void cleanup();
};

// Refusal and a real zero both come back as 0, so a caller of parseAmount() cannot tell them
// apart; normalizeInput() can, through its ok flag.
void TstTamrAmount::parseAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("atoms");

    // Built from code points because these spaces look alike in an editor. The first two are
    // removed inside a number, the thin space is not.
    const QString nbsp(QChar(0x00A0));
    const QString narrow(QChar(0x202F));
    const QString thin(QChar(0x2009));

    QTest::newRow("whole coin") << u"1"_s << Q_INT64_C(100000000);
    QTest::newRow("spaces around, comma, group space") << u" 1 234,5 "_s << Q_INT64_C(123450000000);
    QTest::newRow("tab and line break around") << u"\t2\n"_s << Q_INT64_C(200000000);
    QTest::newRow("leading comma") << u",25"_s << Q_INT64_C(25000000);
    QTest::newRow("leading point") << u".5"_s << Q_INT64_C(50000000);
    QTest::newRow("one atom") << u"0.00000001"_s << Q_INT64_C(1);
    QTest::newRow("no-break space groups") << (u"1"_s + nbsp + u"000"_s) << Q_INT64_C(100000000000);
    QTest::newRow("narrow no-break space groups") << (u"1"_s + narrow + u"000,5"_s) << Q_INT64_C(100050000000);
    QTest::newRow("no-break space around") << (nbsp + u"3"_s + narrow) << Q_INT64_C(300000000);
    QTest::newRow("thin space inside is not removed") << (u"1"_s + thin + u"000"_s) << Q_INT64_C(0);
    QTest::newRow("tab inside is not removed") << u"1\t000"_s << Q_INT64_C(0);
    QTest::newRow("eight decimals") << u"1.12345678"_s << Q_INT64_C(112345678);
    QTest::newRow("nine decimals") << u"1.123456789"_s << Q_INT64_C(0);
    QTest::newRow("separator without decimals") << u"1."_s << Q_INT64_C(0);
    QTest::newRow("separator alone") << u"."_s << Q_INT64_C(0);
    QTest::newRow("comma and point") << u"1,000.5"_s << Q_INT64_C(0);
    QTest::newRow("two points") << u"1.2.3"_s << Q_INT64_C(0);
    QTest::newRow("two commas") << u"1,2,3"_s << Q_INT64_C(0);
    QTest::newRow("minus") << u"-1"_s << Q_INT64_C(0);
    QTest::newRow("plus") << u"+1"_s << Q_INT64_C(0);
    QTest::newRow("zero") << u"0"_s << Q_INT64_C(0);
    QTest::newRow("zero with decimals") << u"0,0"_s << Q_INT64_C(0);
    QTest::newRow("empty") << QString() << Q_INT64_C(0);
    QTest::newRow("blank") << u"   "_s << Q_INT64_C(0);
    QTest::newRow("letters") << u"1e5"_s << Q_INT64_C(0);
    // QChar::isDigit() is true for this character and the next, so these rows fail if the parser
    // accepts more than ASCII 0 to 9.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << Q_INT64_C(0);
    QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << Q_INT64_C(0);
    // 2^63 - 1 atoms, the top of qint64. The next row is one atom higher and has to give 0 instead
    // of wrapping to a negative amount.
    QTest::newRow("largest amount") << u"92233720368.54775807"_s << Q_INT64_C(9223372036854775807);
    QTest::newRow("one atom over 64 bits") << u"92233720368.54775808"_s << Q_INT64_C(0);
    QTest::newRow("far over 64 bits") << u"99999999999999999999"_s << Q_INT64_C(0);
    QTest::newRow("28 characters") << (QString(27, u'0') + u'1') << Q_INT64_C(100000000);
    // The length limit counts leading zeros: the value is still 1 coin, but 29 characters are
    // refused where 28 pass.
    QTest::newRow("29 characters") << (QString(28, u'0') + u'1') << Q_INT64_C(0);
    QTest::newRow("28 characters with decimals") << (QString(17, u'0') + u"1.00000001"_s) << Q_INT64_C(100000001);
}

void TstTamrAmount::parseAmount()
{
    QFETCH(QString, typed);
    QFETCH(qint64, atoms);
    QCOMPARE(zarn_amount::parseAmount(typed), atoms);
}

// An empty canonical can stand for refusal because accepted text has at least one digit; even zero
// comes back as 0. The result is rewritten text and not a number, so 007 keeps its zeros while ,5
// gains one before its point.
void TstTamrAmount::normalizeInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("canonical"); // empty: refused

    QTest::newRow("leading zeros kept") << u"007"_s << u"007"_s;
    QTest::newRow("comma becomes point") << u"12,50"_s << u"12.50"_s;
    QTest::newRow("leading separator") << u",5"_s << u"0.5"_s;
    QTest::newRow("spaces removed") << u" 1 000 000 "_s << u"1000000"_s;
    QTest::newRow("zero is valid") << u"0"_s << u"0"_s;
    QTest::newRow("sign refused") << u"-0"_s << QString();
    QTest::newRow("nine decimals refused") << u"0.000000001"_s << QString();
    QTest::newRow("trailing separator refused") << u"5,"_s << QString();
}

void TstTamrAmount::normalizeInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, canonical);
    bool ok = canonical.isEmpty(); // the opposite of what is expected, so a flag left alone fails
    const QString result = TamrAmount::normalizeInput(typed, &ok);
    QCOMPARE(result, canonical);
    QCOMPARE(ok, !canonical.isEmpty());
}

// Whole digits are grouped in threes from the right, decimals in threes from the left, and
// trailing decimal groups go only when they are all zeros. 1234567.89000000 splits its decimals
// into 890, 000 and 00; the last two go, and 890 keeps its final zero.
void TstTamrAmount::formatCanonical_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withComma");

    QTest::newRow("groups and fraction") << u"1234567.89000000"_s << u"1 234 567,890"_s;
    QTest::newRow("fraction of three") << u"12.34500000"_s << u"12,345"_s;
    QTest::newRow("one atom") << u"0.00000001"_s << u"0,000 000 01"_s;
    QTest::newRow("zero inside last group kept") << u"0.10000000"_s << u"0,100"_s;
    QTest::newRow("whole amount") << u"12.00000000"_s << u"12"_s;
    QTest::newRow("leading zeros") << u"0007"_s << u"7"_s;
    QTest::newRow("zeros only") << u"000"_s << u"0"_s;
    QTest::newRow("minus sign") << u"-1234.5"_s << u"-1 234,5"_s;
    QTest::newRow("plus sign kept") << u"+0.000"_s << u"+0"_s;
    QTest::newRow("three digits") << u"999"_s << u"999"_s;
    QTest::newRow("four digits") << u"1000"_s << u"1 000"_s;
    QTest::newRow("six digits") << u"123456"_s << u"123 456"_s;
    QTest::newRow("trimmed") << u" 42 "_s << u"42"_s;
    // The input must use a point. Text that does not match comes back as it was, outer spaces
    // included, while the spaces around 42 above are trimmed.
    QTest::newRow("comma is no match") << u"1,5"_s << u"1,5"_s;
    QTest::newRow("no match keeps spaces") << u" abc "_s << u" abc "_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letters") << u"abc"_s << u"abc"_s;
    QTest::newRow("other script digits") << QString(QChar(0x0661)) << QString(QChar(0x0661));
}

void TstTamrAmount::formatCanonical()
{
    QFETCH(QString, text);
    QFETCH(QString, withComma);
    QCOMPARE(TamrAmount::formatCanonical(text, true), withComma);

    // The point variant differs only in the decimal separator, and only where
    // the text was a number to begin with.
    QString withPoint = withComma;
    // For the input 1,5 the comma belongs to text returned unchanged, so replacing it would expect
    // 1.5 where 1,5 is right.
    if (withComma != text)
        withPoint.replace(u',', u'.');
    QCOMPARE(TamrAmount::formatCanonical(text, false), withPoint);
}

void TstTamrAmount::groupFraction_data()
{
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<QString>("grouped");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("zeros") << u"000000"_s << QString();
    QTest::newRow("trailing group") << u"000001"_s << u"000 001"_s;
    QTest::newRow("short last group") << u"1234"_s << u"123 4"_s;
    QTest::newRow("eight digits") << u"12345678"_s << u"123 456 78"_s;
    QTest::newRow("zero last group dropped") << u"12300000"_s << u"123"_s;
}

void TstTamrAmount::groupFraction()
{
    QFETCH(QString, fraction);
    QFETCH(QString, grouped);
    QCOMPARE(TamrAmount::groupFraction(fraction), grouped);
}

void TstTamrAmount::amountText_data()
{
    QTest::addColumn<qint64>("atoms");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << Q_INT64_C(0) << u"0"_s;
    QTest::newRow("one atom") << Q_INT64_C(1) << u"0,000 000 01"_s;
    QTest::newRow("one coin") << Q_INT64_C(100000000) << u"1"_s;
    QTest::newRow("grouped") << Q_INT64_C(123456789000000) << u"1 234 567,890"_s;
    QTest::newRow("largest") << Q_INT64_C(9223372036854775807) << u"92 233 720 368,547 758 07"_s;
    QTest::newRow("negative") << Q_INT64_C(-1) << QString(QChar(0x2014));
}

void TstTamrAmount::amountText()
{
    QFETCH(qint64, atoms);
    QFETCH(QString, text);
    // The read-back skips 0, since a refusal gives 0 too, and the negative row, whose dash is not
    // a number.
    QCOMPARE(zarn_amount::amountText(atoms), text);
    // What is shown reads back to the same atoms.
    if (atoms > 0)
        QCOMPARE(zarn_amount::parseAmount(text), atoms);
}

// The digit-by-digit writer gives what formatCanonical makes of the whole
// coins and eight decimals, for every shape of fraction and group count.
void TstTamrAmount::amountTextMatchesFormatCanonical()
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    QList<qint64> samples { 0, 100100000, 101000000, largest };
    // Each power of ten is taken with its neighbours, as in 999, 1000, 1001, to cross the changes
    // in digit count. The break compares power with largest / 10 before multiplying, so the loop
    // ends at 10^18 and neither power * 10 nor power + 1 overflows.
    for (qint64 power = 1;; power *= 10) {
        samples << power - 1 << power << power + 1;
        if (power > largest / 10)
            break;
    }
    // The bound is 9000000000000000000 / 13, so the next product still fits in qint64. Clearing
    // the last 2, 5 or 8 digits empties one, two or all three decimal groups: 12345678 gives
    // 12345600, 12300000 and 0.
    for (qint64 atoms = 7; atoms < Q_INT64_C(9000000000000000000) / 13; atoms = atoms * 13 + atoms % 7)
        samples << atoms << atoms - atoms % 100 << atoms - atoms % 100000 << atoms - atoms % 100000000;
    for (qint64 atoms : samples) {
        // The remainder is padded to eight digits; without that, 1 atom would read as 0.1 instead
        // of 0.00000001.
        const QString text = QString::number(atoms / zarn_amount::atomsPerCoin) + u'.'
            + u"%1"_s.arg(atoms % zarn_amount::atomsPerCoin, 8, 10, QLatin1Char('0'));
        QCOMPARE(zarn_amount::amountText(atoms, u','), TamrAmount::formatCanonical(text, true));
        QCOMPARE(zarn_amount::amountText(atoms, u'.'), TamrAmount::formatCanonical(text, false));
    }
}

// Only the decimal sign follows the language; groups keep their space, also in English. 80000
// atoms are 0.00080000, whose decimal groups 000, 800 and 00 lose the last one.
void TstTamrAmount::shownAmount_data()
{
    QTest::addColumn<QString>("language"); // the default locale the interface set
    QTest::addColumn<qint64>("atoms");
    QTest::addColumn<QString>("shown");

    QTest::newRow("cs fraction") << u"cs"_s << Q_INT64_C(150000000) << u"1,500"_s;
    QTest::newRow("cs fee") << u"cs"_s << Q_INT64_C(80000) << u"0,000 800"_s;
    QTest::newRow("cs grouped") << u"cs"_s << Q_INT64_C(123456789000000) << u"1 234 567,890"_s;
    QTest::newRow("en fraction") << u"en"_s << Q_INT64_C(150000000) << u"1.500"_s;
    QTest::newRow("en fee") << u"en"_s << Q_INT64_C(80000) << u"0.000 800"_s;
    QTest::newRow("en grouped") << u"en"_s << Q_INT64_C(123456789000000) << u"1 234 567.890"_s;
    QTest::newRow("en whole") << u"en"_s << Q_INT64_C(100000000000) << u"1 000"_s;
    QTest::newRow("en negative") << u"en"_s << Q_INT64_C(-1) << QString(QChar(0x2014));
    QTest::newRow("de fraction") << u"de"_s << Q_INT64_C(150000000) << u"1,500"_s;
    QTest::newRow("de fee") << u"de"_s << Q_INT64_C(80000) << u"0,000 800"_s;
    // The C locale itself has a decimal point, but here it counts as no choice made and gets the
    // comma.
    QTest::newRow("no language chosen") << u"C"_s << Q_INT64_C(150000000) << u"1,500"_s;
}

// The interface language decides the separator of every shown amount; what
// records keep and what typed text is read as stay the same in every language.
void TstTamrAmount::shownAmount()
{
    QFETCH(QString, language);
    QFETCH(qint64, atoms);
    QFETCH(QString, shown);

    QLocale::setDefault(QLocale(language));
    QCOMPARE(zarn_amount::shownAmount(atoms), shown);
    // shownAmount() also takes amount text and has to accept either decimal sign, so text written
    // with a comma shows with a point in English. On the negative row the dash passes through
    // unchanged.
    QCOMPARE(zarn_amount::shownAmount(zarn_amount::amountText(atoms)), shown);
    QCOMPARE(zarn_amount::shownAmount(zarn_amount::amountText(atoms, u'.')), shown);
    QCOMPARE(zarn_amount::amountText(atoms), zarn_amount::amountText(atoms, u','));
    if (atoms > 0)
        QCOMPARE(zarn_amount::parseAmount(shown), atoms);
}

// A row is either accepted, with atoms set and both readings 0, or refused, with atoms 0 and the
// readings that can be offered, possibly none.
void TstTamrAmount::readTypedAmount_data()
{
    QTest::addColumn<QString>("language"); // the default locale the interface set
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("atoms"); // 0: refused
    QTest::addColumn<qint64>("decimalReading"); // offered when refused; 0: none
    QTest::addColumn<qint64>("groupedReading");

    const qint64 one5 = 150000000;
    const qint64 k15 = 150000000000;
    for (const QString &language : { u"cs"_s, u"de"_s }) {
        // The return type is spelled out because the lambda would otherwise return QTestData by
        // value, and that type cannot be copied.
        const auto row = [&language](const char *name) -> QTestData & {
            return QTest::addRow("%s %s", qPrintable(language), name);
        };
        row("1,500") << language << u"1,500"_s << one5 << Q_INT64_C(0) << Q_INT64_C(0);
        // The point is not the decimal sign here and three digits follow it, so both readings are
        // possible: 1.5 coins or 1500 coins. In 1.5 below, a single digit cannot be a group, which
        // leaves only the decimal reading.
        row("1.500") << language << u"1.500"_s << Q_INT64_C(0) << one5 << k15;
        // A space cannot be a decimal sign, so only the grouped reading is offered. parseAmount()
        // would accept this text; readTypedAmount() is stricter.
        row("1 500") << language << u"1 500"_s << Q_INT64_C(0) << Q_INT64_C(0) << k15;
        row("1,5") << language << u"1,5"_s << one5 << Q_INT64_C(0) << Q_INT64_C(0);
        row("1.5") << language << u"1.5"_s << Q_INT64_C(0) << one5 << Q_INT64_C(0);
    }
    QTest::newRow("en 1,500") << u"en"_s << u"1,500"_s << Q_INT64_C(0) << one5 << k15;
    QTest::newRow("en 1.500") << u"en"_s << u"1.500"_s << one5 << Q_INT64_C(0) << Q_INT64_C(0);
    QTest::newRow("en 1 500") << u"en"_s << u"1 500"_s << Q_INT64_C(0) << Q_INT64_C(0) << k15;
    QTest::newRow("en 1,5") << u"en"_s << u"1,5"_s << Q_INT64_C(0) << one5 << Q_INT64_C(0);
    QTest::newRow("en 1.5") << u"en"_s << u"1.5"_s << one5 << Q_INT64_C(0) << Q_INT64_C(0);

    QTest::newRow("cs no-break space group") << u"cs"_s << u"1\u00A0500"_s << Q_INT64_C(0) << Q_INT64_C(0) << k15;
    QTest::newRow("en two groups") << u"en"_s << u"1,500,000"_s << Q_INT64_C(0) << Q_INT64_C(0)
                                   << Q_INT64_C(150000000000000);
    QTest::newRow("en group and point") << u"en"_s << u"1,500.25"_s << Q_INT64_C(0) << Q_INT64_C(0)
                                        << Q_INT64_C(150025000000);
    QTest::newRow("de group and comma") << u"de"_s << u"1.500,25"_s << Q_INT64_C(0) << Q_INT64_C(0)
                                        << Q_INT64_C(150025000000);
    QTest::newRow("en group of two") << u"en"_s << u"1,50"_s << Q_INT64_C(0) << one5 << Q_INT64_C(0);
    QTest::newRow("en spaces around") << u"en"_s << u" 2.5 "_s << Q_INT64_C(250000000) << Q_INT64_C(0)
                                      << Q_INT64_C(0);
    QTest::newRow("en leading point") << u"en"_s << u".5"_s << Q_INT64_C(50000000) << Q_INT64_C(0) << Q_INT64_C(0);
    QTest::newRow("no language: comma") << u"C"_s << u"1,5"_s << one5 << Q_INT64_C(0) << Q_INT64_C(0);
    QTest::newRow("en letters") << u"en"_s << u"abc"_s << Q_INT64_C(0) << Q_INT64_C(0) << Q_INT64_C(0);
}

// A typed amount is read with the decimal sign of the interface language
// only; the other sign and grouping are refused with the readings they allow,
// never read one way in silence.
void TstTamrAmount::readTypedAmount()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(qint64, atoms);
    QFETCH(qint64, decimalReading);
    QFETCH(qint64, groupedReading);

    // The default locale has to be set before shownDecimal() and readTypedAmount() are called,
    // since both go by it.
    QLocale::setDefault(QLocale(language));
    const QChar decimal = zarn_amount::shownDecimal();
    const zarn_amount::TypedAmount amount = zarn_amount::readTypedAmount(typed);
    QCOMPARE(amount.atoms, atoms);
    QCOMPARE(amount.decimalReading, decimalReading);
    QCOMPARE(amount.groupedReading, groupedReading);

    const QString message = zarn_amount::ambiguityMessage(typed, amount).toString();
    // An empty message does not mean acceptance: abc is refused without one, so atoms has to be
    // checked as well.
    QCOMPARE(message.isEmpty(), decimalReading == 0 && groupedReading == 0);
    if (decimalReading > 0)
        QVERIFY2(message.contains(zarn_amount::typedForm(decimalReading, decimal) + u" ZARN"_s), qPrintable(message));
    if (groupedReading > 0)
        QVERIFY2(message.contains(zarn_amount::typedForm(groupedReading, decimal) + u" ZARN"_s), qPrintable(message));
}

// QtTest runs this slot after each data row, also after a failed one. A failing QCOMPARE returns
// from the test function at once, so a reset at the end of the test itself would be skipped and
// the locale would leak into later rows.
void TstTamrAmount::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

QTEST_APPLESS_MAIN(TstTamrAmount)
#include "tst_tamramount.moc"
