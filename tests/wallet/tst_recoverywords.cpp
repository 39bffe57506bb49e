/*
 * Checks how a pasted recovery phrase is judged and what the user is told about it. Each data row
 * sends one text through checkPhrase(), which reports a problem, a word count, a 1-based word
 * position and the cleaned phrase. A second table passes that result on to problemText() and
 * compares the Czech message. Both tables build input from the same helpers, so changing the
 * helpers' words shifts expected lengths and phrases too.
 */
#include "recoverywords.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zarn_words::Problem;

namespace {

// 25 words of letters, as the English list has them.
QString phrase(int count, const QString &separator = u" "_s)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(u"word"_s + QChar(u'a' + i % 26));
    return words.join(separator);
}

// The position is 1-based, like the one checkPhrase() reports, and must lie in 1 to 25 because it
// indexes the 25-word list directly.
QString replaced(int position, const QString &word)
{
    QStringList words = phrase(25).split(u' ');
    words[position - 1] = word;
    return words.join(u' ');
}

} // namespace

class TstRecoveryWords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void check_data();
    void check();
    void texts_data();
    void texts();
};

void TstRecoveryWords::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("phrase"); // the words handed on, when accepted

    // The problem column is declared as int, and QtTest wants each streamed value to have exactly
    // its column's type, hence the casts.
    const int none = int(Problem::None);
    QTest::newRow("25 words") << phrase(25) << none << 25 << 0 << phrase(25);
    QTest::newRow("tabs, line breaks, margins") << u"\n "_s + phrase(25, u" \t\n  "_s) + u"\n"_s << none << 25 << 0
                                                << phrase(25);
    QTest::newRow("capitals are letters") << replaced(3, u"Wordc"_s) << none << 25 << 0 << replaced(3, u"Wordc"_s);
    QTest::newRow("24 words") << phrase(24) << int(Problem::Count) << 24 << 0 << QString();
    QTest::newRow("26 words") << phrase(26) << int(Problem::Count) << 26 << 0 << QString();
    QTest::newRow("nothing") << u"  "_s << int(Problem::Count) << 0 << 0 << QString();
    QTest::newRow("digit in word 7") << replaced(7, u"w0rdg"_s) << int(Problem::NotInList) << 25 << 7 << QString();
    QTest::newRow("comma after word 25") << replaced(25, u"worda,"_s) << int(Problem::NotInList) << 25 << 25
                                         << QString();
    QTest::newRow("accent in word 1") << replaced(1, u"wördа"_s) << int(Problem::NotInList) << 25 << 1 << QString();
    // Two rules in one row: an odd word outranks the wrong count of 26, and of the two odd words,
    // x1 and 3., the earlier one gives the position.
    QTest::newRow("the first odd word counts") << replaced(2, u"x1"_s) + u" 3."_s << int(Problem::NotInList) << 26
                                               << 2 << QString();
    QTest::newRow("numbered copy") << u"1. "_s + phrase(24) << int(Problem::NotInList) << 25 << 1 << QString();
    // 25 words of 5 letters and 24 separators make 149 characters; spaces fill the rest up to the
    // limit. One more space is refused below, so the limit also counts margins that would be
    // stripped.
    const QString padding(zarn_words::maxPhraseChars - phrase(25).size(), u' ');
    QTest::newRow("longest accepted paste") << phrase(25) + padding << none << 25 << 0 << phrase(25);
    QTest::newRow("one character more") << phrase(25) + padding + u" "_s << int(Problem::TooLong) << 0 << 0
                                        << QString();
    QTest::newRow("10000 characters") << QString(10000, u'a') << int(Problem::TooLong) << 0 << 0 << QString();
}

void TstRecoveryWords::check()
{
    QFETCH(QString, text);
    QFETCH(int, problem);
    QFETCH(int, count);
    QFETCH(int, position);
    // This local hides the phrase() helper for the rest of the function.
    QFETCH(QString, phrase);
    const zarn_words::PhraseCheck check = zarn_words::checkPhrase(text);
    QCOMPARE(int(check.problem), problem);
    QCOMPARE(check.count, count);
    QCOMPARE(check.position, position);
    QCOMPARE(check.phrase, phrase);
}

void TstRecoveryWords::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // An accepted phrase has an empty message.
    QTest::newRow("accepted") << phrase(25) << QString();
    QTest::newRow("word 7") << replaced(7, u"w0rdg"_s)
                            << u"Slovo č. 7 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají."_s;
    QTest::newRow("24 words") << phrase(24)
                              << u"Obnovovací fráze má 25 slov, zadaných je 24. Doplň nebo oprav je, nic se nesmazalo."_s;
    QTest::newRow("paste") << QString(10000, u'a')
                           << u"Vložený text je na obnovovací frázi příliš dlouhý (nejvýš 1000 znaků). Nech v poli jen 25 slov."_s;
}

void TstRecoveryWords::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(zarn_words::problemText(zarn_words::checkPhrase(text)).toString(), shown);
}

QTEST_APPLESS_MAIN(TstRecoveryWords)
#include "tst_recoverywords.moc"
