/*
 * Table-driven checks of the batch payment parser, of how it reads a typed amount under each
 * decimal sign, and of the rule that judges an address validation reply. The rows feed in typed
 * text and expect either both result lists, with amounts in atoms, or an error with a line number.
 * In the parse tables that number starts at 1 and counts blank lines; it is 0 where no single line
 * is to blame. No wallet, network or event loop takes part, so made-up addresses are enough.
 */
#include "payments/batchpayment.h"
#include "tamramount.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets the enum travel through the meta-type system, which QTest uses to store a data column and
// QFETCH uses to read it back.
Q_DECLARE_METATYPE(zarn_batch::Error)

namespace {

// A well-formed 95-character address that differs in its last characters
// for every n; the parser does not check the address's checksum.
QString address(int n)
{
    const QString alphabet = u"123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"_s;
    return u"4"_s + QString(92, u'A') + alphabet.at(n / alphabet.size()) + alphabet.at(n % alphabet.size());
}

// Joins the lines without a trailing newline, so a caller that appends a further line must add the
// newline itself.
QString lines(int count, const QString &amount = u"1"_s)
{
    QStringList list;
    for (int n = 0; n < count; ++n)
        list.append(address(n) + u";"_s + amount);
    return list.join(u'\n');
}

} // namespace

class TstBatchPayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void amountInLanguage_data();
    void amountInLanguage();
    void addressAccepted_data();
    void addressAccepted();
};

void TstBatchPayment::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<zarn_batch::Error>("error");
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<qint64>>("amounts"); // the atoms of the destinations, when accepted

    using zarn_batch::Error;
    const QString a = address(0);
    const QString b = address(1);
    const QString c = address(2);
    const QList<qint64> none;
    const qint64 max = std::numeric_limits<qint64>::max();

    QTest::newRow("semicolons") << a + u";1\n"_s + b + u";2,5"_s << Error::None << 0
                                << QList<qint64> { 100000000, 250000000 };
    QTest::newRow("commas with spaces") << a + u" , 1\n"_s + b + u",\t2"_s << Error::None << 0
                                        << QList<qint64> { 100000000, 200000000 };
    QTest::newRow("decimal comma after a semicolon") << a + u";1,5\n"_s + b + u";0,00000001"_s << Error::None << 0
                                                     << QList<qint64> { 150000000, 1 };
    // Only the first comma separates. In ",1,5" the second one is the decimal sign, which gives
    // 150000000 atoms.
    QTest::newRow("decimal comma after a comma") << a + u",1,5\n"_s + b + u", 2,25"_s << Error::None << 0
                                                 << QList<qint64> { 150000000, 225000000 };
    QTest::newRow("blank lines and carriage returns")
        << u"\n  \r\n"_s + a + u";1\r\n\n"_s + b + u";2\r\n"_s << Error::None << 0
        << QList<qint64> { 100000000, 200000000 };
    QTest::newRow("grouped amount refused") << a + u";1 000\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    // The blank second line still counts, so the reported number matches what the user sees in the
    // text field.
    QTest::newRow("bad line after a blank one is line 3") << a + u";1\n\n"_s + b + u";x"_s << Error::BadLine << 3
                                                          << none;
    QTest::newRow("no separator") << a + u" 1\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("no amount") << a + u";\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("zero amount") << a + u";0\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("negative amount") << a + u";-1\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("nine decimals") << a + u";1\n"_s + b + u";0,000000001"_s << Error::BadLine << 2 << none;
    QTest::newRow("two separators") << a + u";;1\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("94-character address") << a.chopped(1) + u";1\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("96-character address") << a + u"A;1\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("106-character integrated address")
        << a + QString(11, u'B') + u";1\n"_s + b + u";1"_s << Error::BadLine << 1 << none;
    QTest::newRow("letter 0 outside base58") << u"0"_s + a.mid(1) + u";1\n"_s + b + u";1"_s << Error::BadLine << 1
                                             << none;
    // The first 90 characters plus "OIl00" make 95 again, so the length is right and only the
    // alphabet can cause the refusal.
    QTest::newRow("letters O I l outside base58")
        << a + u";1\n"_s + b.left(90) + u"OIl00"_s + u";1"_s << Error::BadLine << 2 << none;
    QTest::newRow("duplicate reported at its second line")
        << a + u";1\n"_s + b + u";1\n\n"_s + a + u";2"_s << Error::Duplicate << 4 << none;
    QTest::newRow("duplicate before a bad amount is a bad line")
        << a + u";1\n"_s + a + u";x"_s << Error::BadLine << 2 << none;
    // The first amount is 92233720368 coins, the most whole coins that fit in 64 bits of atoms.
    // Another 1000 coins would overflow the sum, and the error names the line that does it.
    QTest::newRow("total past 64 bits")
        << a + u";"_s + QString::number(max / 100000000) + u"\n"_s + b + u";1000"_s << Error::TotalTooHigh << 2
        << none;
    // The remainder is 54775807 atoms, written as "0,54775807", so the total is exactly the
    // largest qint64 and must still pass. The padding to eight digits keeps the decimal places
    // right if the remainder has leading zeros.
    QTest::newRow("total at 64 bits") << a + u";"_s + QString::number(max / 100000000) + u"\n"_s + b + u";0,"_s
            + QString::number(max % 100000000).rightJustified(8, u'0')
                                      << Error::None << 0
                                      << QList<qint64> { max / 100000000 * 100000000, max % 100000000 };
    QTest::newRow("one recipient") << a + u";1\n"_s << Error::RecipientCount << 0 << none;
    QTest::newRow("empty") << QString() << Error::RecipientCount << 0 << none;
    QTest::newRow("blank lines only") << u"\n \n\t\n"_s << Error::RecipientCount << 0 << none;

    QList<qint64> hundred;
    for (int n = 0; n < 100; ++n)
        hundred.append(100000000);
    QTest::newRow("100 recipients") << lines(100) << Error::None << 0 << hundred;
    QTest::newRow("101 recipients") << lines(101) << Error::RecipientCount << 101 << none;
    // Here the 101st line repeats the first address, and Duplicate is expected instead of
    // RecipientCount: the repeat is found before the limit is applied.
    QTest::newRow("101st line a duplicate") << lines(100) + u"\n"_s + a + u";1"_s << Error::Duplicate << 101 << none;

    // 16000 characters are read; one more is refused before any line is.
    const QString two = a + u";1\n"_s + c + u";1"_s;
    // The two lines take 195 characters and trailing spaces fill the rest, so these rows test the
    // length limit alone.
    const QString padded = two + QString(16000 - two.size(), u' ');
    QTest::newRow("16000 characters") << padded << Error::None << 0 << QList<qint64> { 100000000, 100000000 };
    QTest::newRow("16001 characters") << padded + u" "_s << Error::TooLong << 0 << none;
    QTest::newRow("16001 characters with a bad first line")
        << u"x\n"_s + padded.left(15999) << Error::TooLong << 0 << none;
}

void TstBatchPayment::parse()
{
    QFETCH(QString, input);
    QFETCH(zarn_batch::Error, error);
    QFETCH(int, line);
    QFETCH(QList<qint64>, amounts);

    const zarn_batch::Parsed parsed = zarn_batch::parse(input, u',');
    QCOMPARE(parsed.error, error);
    QCOMPARE(parsed.line, line);
    QCOMPARE(parsed.destinations.size(), amounts.size());
    QCOMPARE(parsed.recipients.size(), amounts.size());
    // A refusal must leave nothing half filled: the sizes above were compared with an empty list,
    // and the total must be 0 too.
    if (error != zarn_batch::Error::None) {
        QCOMPARE(parsed.total, 0);
        return;
    }
    qint64 total = 0;
    for (int n = 0; n < amounts.size(); ++n) {
        const QJsonObject destination = parsed.destinations.at(n).toObject();
        const QJsonObject recipient = parsed.recipients.at(n).toObject();
        // Exactly two keys, so nothing extra slips into what is passed on as a destination. Its
        // amount is a number of atoms, while the recipient entry carries the same amount as
        // display text.
        QCOMPARE(destination.size(), 2);
        QCOMPARE(destination.value(u"amount"_s).toInteger(), amounts.at(n));
        QCOMPARE(destination.value(u"address"_s).toString().size(), 95);
        QVERIFY(input.contains(destination.value(u"address"_s).toString()));
        QCOMPARE(recipient.value(u"address"_s), destination.value(u"address"_s));
        QCOMPARE(recipient.value(u"amount"_s).toString(), zarn_amount::amountText(amounts.at(n)));
        total += amounts.at(n);
    }
    QCOMPARE(parsed.total, total);
}

// A batch line's amount follows the interface language like every typed
// amount; after the first separator a comma may still be the decimal sign.
void TstBatchPayment::amountInLanguage_data()
{
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("atoms"); // 0: the line is refused
    QTest::addColumn<bool>("explained"); // the refusal names the readings

    QTest::newRow("English point") << QChar(u'.') << u"1.5"_s << Q_INT64_C(150000000) << false;
    // With a decimal point, "1,500" could mean 1.5 or 1500, so it is refused with an explanation
    // instead of being guessed at.
    QTest::newRow("English comma") << QChar(u'.') << u"1,500"_s << Q_INT64_C(0) << true;
    QTest::newRow("German comma") << QChar(u',') << u"1,5"_s << Q_INT64_C(150000000) << false;
    QTest::newRow("German point") << QChar(u',') << u"1.500"_s << Q_INT64_C(0) << true;
    QTest::newRow("grouped") << QChar(u',') << u"1 500"_s << Q_INT64_C(0) << true;
    QTest::newRow("not a number") << QChar(u'.') << u"x"_s << Q_INT64_C(0) << false;
}

void TstBatchPayment::amountInLanguage()
{
    QFETCH(QChar, decimal);
    QFETCH(QString, amount);
    QFETCH(qint64, atoms);
    QFETCH(bool, explained);

    const zarn_batch::Parsed parsed
        = zarn_batch::parse(address(0) + u";1\n"_s + address(1) + u", "_s + amount, decimal);
    if (atoms > 0) {
        QCOMPARE(parsed.error, zarn_batch::Error::None);
        QCOMPARE(parsed.destinations.at(1).toObject().value(u"amount"_s).toInteger(), atoms);
        return;
    }
    QCOMPARE(parsed.error, zarn_batch::Error::BadLine);
    QCOMPARE(parsed.line, 2);
    QCOMPARE(!parsed.amountProblem.isEmpty(), explained);
}

void TstBatchPayment::addressAccepted_data()
{
    QTest::addColumn<QJsonObject>("validation");
    QTest::addColumn<bool>("accepted");

    const auto reply = [](bool valid, const QString &net, bool integrated, bool subaddress) {
        return QJsonObject { { u"valid"_s, valid },
            { u"nettype"_s, net },
            { u"integrated"_s, integrated },
            { u"subaddress"_s, subaddress } };
    };
    QTest::newRow("standard") << reply(true, u"mainnet"_s, false, false) << true;
    QTest::newRow("subaddress") << reply(true, u"mainnet"_s, false, true) << true;
    QTest::newRow("integrated") << reply(true, u"mainnet"_s, true, false) << false;
    QTest::newRow("invalid") << reply(false, u"mainnet"_s, false, false) << false;
    QTest::newRow("testnet") << reply(true, u"testnet"_s, false, false) << false;
    // A missing flag must not count as false: without a clear statement that the address is not
    // integrated, the answer is no.
    QTest::newRow("no integrated flag")
        << QJsonObject { { u"valid"_s, true }, { u"nettype"_s, u"mainnet"_s } } << false;
    QTest::newRow("empty") << QJsonObject() << false;
}

void TstBatchPayment::addressAccepted()
{
    QFETCH(QJsonObject, validation);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_batch::addressAccepted(validation), accepted);
}

// The parser needs no event loop, so no application object is made. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TstBatchPayment)
#include "tst_batchpayment.moc"
