/*
 * Checks the books index through free functions: which ids and addresses count as valid, how index
 * bytes are parsed and written, how files are read and replaced, and how words and folders are
 * compared. Qt Test calls a slot ending in _data first and then runs the slot of the same name
 * once for each row it added. The rows for parsing start from a valid index and spoil one thing,
 * so a failure points at one rule. No state passes between the tests; those that touch the disk
 * work in a temporary folder of their own.
 */
#include "bookfiles.h"
#include "booksindex.h"
#include "common/zarnmainnet.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zarn_books;
using zarn_test::bookAddress;
using zarn_test::bookEntry;
using zarn_test::contentOf;
using zarn_test::writeFile;

namespace {

// Compact form puts no white space between the tokens, the same layout that serialize() expects of
// the index.
QByteArray document(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// With its defaults this gives a root that parses as long as the books are valid and one of them
// is "original". parse_data() copies the result and changes single keys.
QJsonObject index(const QJsonArray &books, const QString &active = u"original"_s)
{
    return { { u"version"_s, 1 }, { u"active"_s, active }, { u"books"_s, books } };
}

} // namespace

// The rules of the books index and of the files around it.
class TstBooksIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ids_data();
    void ids();
    void addresses_data();
    void addresses();
    void parse_data();
    void parse();
    void serialize();
    void readLimits_data();
    void readLimits();
    void privateWrite();
    void interruptedWrite_data();
    void interruptedWrite();
    void words_data();
    void words();
    void inside_data();
    void inside();
};

// Besides the literal "original", an id is "book-" and a tail of 6 to 32 characters. The tails of
// 5, 6, 32 and 33 characters stand on both sides of each bound.
void TstBooksIndex::ids_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("original") << u"original"_s << true;
    QTest::newRow("Original") << u"Original"_s << false;
    QTest::newRow("six characters") << u"book-aB3xY9"_s << true;
    QTest::newRow("three characters") << u"book-abc"_s << false;
    QTest::newRow("five characters") << u"book-abcde"_s << false;
    QTest::newRow("32 characters") << (u"book-"_s + QString(32, u'a')) << true;
    QTest::newRow("33 characters") << (u"book-"_s + QString(33, u'a')) << false;
    // A pattern ending in $ also matches just before a final line break, so this row demands that
    // the whole string is matched.
    QTest::newRow("trailing line break") << u"book-abcdef\n"_s << false;
    QTest::newRow("path") << u"book-abcdef/../x"_s << false;
    // The tail has six characters, so only the letter itself can be the reason for refusal: a
    // Unicode-wide letter test would let it through.
    QTest::newRow("accented letter") << u"book-ábcdef"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TstBooksIndex::ids()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(validId(id), valid);
}

// The valid length is 95. Cutting to 94 and adding one character keeps that length, so such rows
// test the alphabet alone.
void TstBooksIndex::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    const QString founder = zarn_mainnet::founder;
    QTest::newRow("founder") << founder << true;
    QTest::newRow("94 characters") << founder.left(94) << false;
    QTest::newRow("96 characters") << (founder + u'a') << false;
    QTest::newRow("zero") << (founder.left(94) + u'0') << false;
    QTest::newRow("capital I") << (founder.left(94) + u'I') << false;
    QTest::newRow("small l") << (founder.left(94) + u'l') << false;
    // Picks a digit that differs from the first character whatever that is. Both 5 and 6 are
    // Base58 digits, so the length and the alphabet stay right and only the prefix is wrong.
    const QChar other = founder.front() == u'5' ? u'6' : u'5';
    QTest::newRow("other prefix") << (other + founder.mid(1)) << false;
}

void TstBooksIndex::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(validAddress(address), valid);
}

// Trust covers the index as a whole: one bad entry among good ones refuses all of it.
void TstBooksIndex::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("trusted");

    const QJsonArray two { bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-abcdef"_s, bookAddress(1)) };
    QTest::newRow("valid") << document(index(two)) << true;
    QTest::newRow("active added book") << document(index(two, u"book-abcdef"_s)) << true;
    // An unknown root key does not cost the index its trust.
    QJsonObject extra = index(two);
    extra.insert(u"note"_s, u"kept aside"_s);
    QTest::newRow("further root key") << document(extra) << true;

    // One object is changed step by step: the number 2, then the text "1", then no version. Only
    // the number 1 is accepted, without conversion from text.
    QJsonObject version = index(two);
    version.insert(u"version"_s, 2);
    QTest::newRow("version 2") << document(version) << false;
    version.insert(u"version"_s, u"1"_s);
    QTest::newRow("version as text") << document(version) << false;
    version.remove(u"version"_s);
    QTest::newRow("no version") << document(version) << false;
    QTest::newRow("empty books") << document(index({})) << false;
    QJsonObject notArray = index(two);
    notArray.insert(u"books"_s, bookEntry(u"original"_s, bookAddress(0)));
    QTest::newRow("books not an array") << document(notArray) << false;
    QTest::newRow("repeated id") << document(
        index({ bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"original"_s, bookAddress(1)) }))
                                 << false;
    // The ids differ here, so uniqueness is checked for addresses on their own as well.
    QTest::newRow("repeated address") << document(
        index({ bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-abcdef"_s, bookAddress(0)) }))
                                      << false;
    QTest::newRow("short id") << document(
        index({ bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-abc"_s, bookAddress(1)) }))
                              << false;
    QTest::newRow("long id") << document(
        index({ bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-"_s + QString(33, u'x'), bookAddress(1)) }))
                             << false;
    QTest::newRow("short address") << document(index({ bookEntry(u"original"_s, bookAddress(0).left(94)) })) << false;
    QTest::newRow("entry not an object") << document(
        index({ bookEntry(u"original"_s, bookAddress(0)), u"book-abcdef"_s }))
                                         << false;
    // The id is well formed, but active must also name one of the listed books.
    QTest::newRow("active not listed") << document(index(two, u"book-zzzzzz"_s)) << false;
    QJsonObject activeNumber = index(two);
    activeNumber.insert(u"active"_s, 1);
    QTest::newRow("active not a string") << document(activeNumber) << false;
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,") << false;
    QTest::newRow("array root") << QJsonDocument(two).toJson() << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// The expected values are read again from the same bytes with Qt's own parser. A refused index
// must come back with no books; its active id is not compared.
void TstBooksIndex::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, trusted);
    const Index parsed = parseIndex(bytes);
    QCOMPARE(parsed.trusted, trusted);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(parsed.books, trusted ? root.value(u"books"_s).toArray() : QJsonArray());
    if (trusted)
        QCOMPARE(parsed.active, root.value(u"active"_s).toString());
}

// QJsonObject keeps its keys sorted, so the output can be compared byte by byte: active, books,
// version. The further key "personal" must survive in its entry.
void TstBooksIndex::serialize()
{
    QJsonObject added = bookEntry(u"book-abcdef"_s, bookAddress(1));
    added.insert(u"personal"_s, true);
    const QByteArray bytes = serializeIndex({ bookEntry(u"original"_s, bookAddress(0)), added }, u"book-abcdef"_s);
    QCOMPARE(bytes,
        (u"{\"active\":\"book-abcdef\",\"books\":[{\"address\":\"%1\",\"id\":\"original\"},"
         "{\"address\":\"%2\",\"id\":\"book-abcdef\",\"personal\":true}],\"version\":1}"_s)
            .arg(bookAddress(0), bookAddress(1))
            .toUtf8());
    QVERIFY(parseIndex(bytes).trusted);
}

// The limit is inclusive. A refused file and an empty one give the same result, an empty array, so
// a caller cannot tell them apart.
void TstBooksIndex::readLimits_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("empty") << qint64(0) << false;
    QTest::newRow("one byte") << qint64(1) << true;
    QTest::newRow("at the limit") << indexLimit << true;
    QTest::newRow("one byte over") << indexLimit + 1 << false;
}

void TstBooksIndex::readLimits()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    QTemporaryDir scratch;
    const QString path = scratch.filePath(u"file"_s);
    const QByteArray bytes(size, 'x');
    QVERIFY(writeFile(path, bytes));
    QCOMPARE(readFile(path, indexLimit), read ? bytes : QByteArray());
    // A missing file and a folder in place of a file are both answered with an empty array.
    QVERIFY(readFile(scratch.filePath(u"missing"_s), indexLimit).isEmpty());
    QVERIFY(readFile(scratch.path(), indexLimit).isEmpty());
}

void TstBooksIndex::privateWrite()
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(u"books.json"_s);
    // The namespace has to be written out: inside this class the plain name finds the test slot,
    // which takes no arguments.
    QVERIFY(zarn_books::privateWrite(path, "first"));
    QCOMPARE(contentOf(path), QByteArray("first"));
    QCOMPARE(zarn_test::fileMode(path), 0600);

    // An existing file readable by others becomes private with the rewrite.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QVERIFY(zarn_books::privateWrite(path, "second"));
    QCOMPARE(contentOf(path), QByteArray("second"));
    QCOMPARE(zarn_test::fileMode(path), 0600);

    // A missing parent folder is not created; the write reports false.
    QVERIFY(!zarn_books::privateWrite(scratch.filePath(u"missing/books.json"_s), "third"));
}

void TstBooksIndex::interruptedWrite_data()
{
    QTest::addColumn<bool>("crash");
    // The file size limit kills the writer in the middle of its write, as a
    // crash or a power cut would stop it.
    QTest::newRow("writer killed mid-write") << true;
    // With the signal ignored the write fails and the writer goes on.
    QTest::newRow("write fails") << false;
}

void TstBooksIndex::interruptedWrite()
{
    QFETCH(bool, crash);
    QTemporaryDir scratch;
    const QString path = scratch.filePath(u"books.json"_s);
    const QByteArray old = serializeIndex({ bookEntry(u"original"_s, bookAddress(0)) }, u"original"_s);
    QVERIFY(zarn_books::privateWrite(path, old));
    // 1 MiB, 256 times the limit of 4096 bytes set below, so the write cannot finish.
    const QByteArray large(1 << 20, ' ');

    // The limit is set in a child process, so it does not bind the test process, and the signal
    // ends only the child.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit limit { 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!crash)
            signal(SIGXFSZ, SIG_IGN);
        // _exit leaves at once, without flushing output buffers copied from the parent. Returning
        // instead would destroy the child's copy of scratch and delete the folder the parent still
        // has to inspect. Status 3 stands for a write that reported false.
        _exit(zarn_books::privateWrite(path, large) ? 0 : 3);
    }
    int wstatus = 0;
    QCOMPARE(waitpid(child, &wstatus, 0), child);
    if (crash) {
        // Checking the signal number shows that the size limit stopped the child and not some
        // other crash.
        QVERIFY(WIFSIGNALED(wstatus));
        QCOMPARE(WTERMSIG(wstatus), SIGXFSZ);
    } else {
        QVERIFY(WIFEXITED(wstatus));
        QCOMPARE(WEXITSTATUS(wstatus), 3);
    }
    // In both cases the old bytes must be complete, which rules out truncating books.json and
    // writing into it directly.
    QCOMPARE(contentOf(path), old);
    QVERIFY(parseIndex(readFile(path, indexLimit)).trusted);
}

void TstBooksIndex::words_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<int>("count");
    QTest::newRow("single spaces") << u"one two three"_s << u"one two three"_s << 3;
    QTest::newRow("mixed white space") << u"  one \t two\n\nthree  "_s << u"one two three"_s << 3;
    // z followed by the combining caron U+030C must become the single character U+017E. The escape
    // takes exactly four hex digits, so the e after it is an ordinary letter.
    QTest::newRow("decomposed accent") << u"Boz\u030Ce slovo"_s << u"Bo\u017Ee slovo"_s << 2;
    // Splitting an empty string with QString::split gives one empty part, so a count made that way
    // would be 1 instead of 0.
    QTest::newRow("blank") << u" \t\n"_s << QString() << 0;
}

void TstBooksIndex::words()
{
    QFETCH(QString, words);
    QFETCH(QString, normalized);
    QFETCH(int, count);
    QCOMPARE(normalizeWords(words), normalized);
    QCOMPARE(wordCount(normalizeWords(words)), qsizetype(count));
}

// The folder itself counts as inside. "native-mainnet2" begins with the same text, so a bare
// prefix comparison would wrongly accept it; the match has to end at a path separator.
void TstBooksIndex::inside_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::newRow("the data folder") << u"/home/u/zarn/native-mainnet"_s << true;
    QTest::newRow("below it") << u"/home/u/zarn/native-mainnet/books"_s << true;
    QTest::newRow("name continues") << u"/home/u/zarn/native-mainnet2"_s << false;
    QTest::newRow("above it") << u"/home/u/zarn"_s << false;
    QTest::newRow("missing folder") << QString() << false;
}

void TstBooksIndex::inside()
{
    QFETCH(QString, folder);
    QFETCH(bool, inside);
    QCOMPARE(insideFolder(folder, u"/home/u/zarn/native-mainnet"_s), inside);
}

QTEST_GUILESS_MAIN(TstBooksIndex)
#include "tst_booksindex.moc"
