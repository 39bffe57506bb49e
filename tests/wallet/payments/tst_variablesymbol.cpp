/*
 * These tests check the conversion of a variable symbol of one to ten digits to a payment id of 16
 * hexadecimal characters and back. The id starts with 5653, the ASCII codes of VS, followed by the
 * digit count as one byte, the digits themselves, and f up to the full length. One group of rows
 * goes through both directions, and the other two feed each direction input that it must answer
 * with an empty string.
 */
#include "payments/variablesymbol.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstVariableSymbol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void refusedSymbol_data();
    void refusedSymbol();
    void malformedId_data();
    void malformedId();
};

void TstVariableSymbol::roundTrip_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("paymentId");

    QTest::newRow("1 digit") << u"7"_s << u"5653017fffffffff"_s;
    // The prefix 5653, the count 02, the digits 42 and eight fillers make 4 + 2 + 2 + 8 = 16
    // characters.
    QTest::newRow("2 digits") << u"42"_s << u"56530242ffffffff"_s;
    QTest::newRow("3 digits") << u"123"_s << u"565303123fffffff"_s;
    // The digits are copied as text and counted, so leading zeros survive the way back.
    QTest::newRow("3 digits, leading zeros") << u"007"_s << u"565303007fffffff"_s;
    QTest::newRow("4 digits") << u"9081"_s << u"5653049081ffffff"_s;
    QTest::newRow("5 digits") << u"00000"_s << u"56530500000fffff"_s;
    QTest::newRow("6 digits") << u"202401"_s << u"565306202401ffff"_s;
    QTest::newRow("7 digits") << u"9999999"_s << u"5653079999999fff"_s;
    QTest::newRow("8 digits") << u"12345678"_s << u"56530812345678ff"_s;
    QTest::newRow("9 digits") << u"987654321"_s << u"565309987654321f"_s;
    // The count is hexadecimal, so ten is 0a. Ten digits fill the id with no filler left, which is
    // why an eleventh cannot fit.
    QTest::newRow("10 digits") << u"1234567890"_s << u"56530a1234567890"_s;
}

void TstVariableSymbol::roundTrip()
{
    QFETCH(QString, digits);
    QFETCH(QString, paymentId);
    QCOMPARE(zarn_vs::encode(digits), paymentId);
    QCOMPARE(zarn_vs::decode(paymentId), digits);
    QCOMPARE(zarn_vs::decode(paymentId.toUpper()), digits);
    // The long form is the same id followed by 48 zeros, 64 characters in all.
    QCOMPARE(zarn_vs::decode(paymentId + QString(48, u'0')), digits);
}

void TstVariableSymbol::refusedSymbol_data()
{
    QTest::addColumn<QString>("digits");

    QTest::newRow("empty") << QString();
    QTest::newRow("11 digits") << u"12345678901"_s;
    QTest::newRow("letter") << u"12a4"_s;
    QTest::newRow("space inside") << u"12 4"_s;
    QTest::newRow("not trimmed") << u" 42"_s;
    QTest::newRow("sign") << u"-42"_s;
    // Unicode counts this character and the next as digits, so the check must accept only 0 to 9
    // of ASCII.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0664));
    QTest::newRow("fullwidth digit") << QString(QChar(0xFF14));
}

void TstVariableSymbol::refusedSymbol()
{
    QFETCH(QString, digits);
    QCOMPARE(zarn_vs::encode(digits), QString());
}

void TstVariableSymbol::malformedId_data()
{
    QTest::addColumn<QString>("paymentId");

    QTest::newRow("empty") << QString();
    QTest::newRow("random id") << u"1f2e3d4c5b6a7988"_s;
    QTest::newRow("15 characters") << u"5653017ffffffff"_s;
    QTest::newRow("17 characters") << u"5653017fffffffff0"_s;
    // Zeros may follow the id only up to the full 64 characters; a length in between is refused.
    QTest::newRow("32 characters") << (u"5653017fffffffff"_s + QString(16, u'0'));
    QTest::newRow("long form, nonzero tail") << (u"5653017fffffffff"_s + QString(47, u'0') + u'1');
    QTest::newRow("long form of a random id") << (u"1f2e3d4c5b6a7988"_s + QString(48, u'0'));
    QTest::newRow("count 0") << u"565300ffffffffff"_s;
    QTest::newRow("count 11") << u"56530b1234567890"_s;
    QTest::newRow("count 255") << u"5653ff1234567890"_s;
    // The count is 1, so the symbol ends after the first 1 and the 2 stands where a filler
    // belongs.
    QTest::newRow("filler other than F") << u"56530112ffffffff"_s;
    QTest::newRow("filler zero at the end") << u"565309987654321e"_s;
    QTest::newRow("digit nibble above 9") << u"565302a2ffffffff"_s;
    // The count claims two digits but the first is a filler, so the digits and the count must
    // agree.
    QTest::newRow("digit nibble F") << u"565302f2ffffffff"_s;
    QTest::newRow("not hexadecimal") << u"5653017fffffffgf"_s;
    QTest::newRow("space inside") << u"5653017fffff fff"_s;
    QTest::newRow("VS in lowercase letters") << u"7673017fffffffff"_s;
    // The odd character brings the text to 16, so the length is right and the character itself
    // must be refused.
    QTest::newRow("non-Latin character") << (u"5653017ffffffff"_s + QChar(0x0416));
}

void TstVariableSymbol::malformedId()
{
    QFETCH(QString, paymentId);
    QCOMPARE(zarn_vs::decode(paymentId), QString());
}

QTEST_APPLESS_MAIN(TstVariableSymbol)
#include "tst_variablesymbol.moc"
