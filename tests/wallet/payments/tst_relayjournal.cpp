/*
 * These tests check the journal file that keeps a payment record on disk: writing, reading,
 * replacing and removing it, the rule that decides whether a record read back may be used, and the
 * delay between retries. Records come from two builders, one for an ordinary payment and one for a
 * split payment that relies on the split code to choose its current part. Each test works on a
 * path in its own temporary folder, where it plants files or directories to bring about failures.
 * Reading and judging are separate steps: a read can succeed with a record that the validity rule
 * then refuses.
 */
#include "payments/relayjournal.h"
#include "payments/splitpayment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString owner = u"4"_s + QString(94, u'A');

// The amounts are text with a decimal comma, while the split record adds its atoms as numbers.
// Tests change copies of this record, so it has to stay valid for the owner above.
QJsonObject paymentRecord()
{
    return {
        { u"recipient"_s, u"4"_s + QString(94, u'B') },
        { u"variableSymbol"_s, u"42"_s },
        { u"id"_s, QString(64, u'c') },
        { u"metadata"_s, u"00ff"_s },
        { u"owner"_s, owner },
        { u"amount"_s, u"1,5"_s },
        { u"fee"_s, u"0,000 6"_s },
    };
}

// A split record of two parts, the second current.
QJsonObject splitRecord()
{
    QJsonObject record = paymentRecord();
    // The totals must equal the sums over the parts: 100 + 200 = 300 atoms and 10 + 10 = 20 in
    // fees.
    record.insert(u"totalAtoms"_s, 300);
    record.insert(u"feeAtoms"_s, 20);
    record.insert(u"parts"_s,
        QJsonArray {
            QJsonObject {
                { u"id"_s, QString(64, u'1') }, { u"metadata"_s, u"aa"_s }, { u"atoms"_s, 100 }, { u"fee"_s, 10 } },
            QJsonObject {
                { u"id"_s, QString(64, u'2') }, { u"metadata"_s, u"bb"_s }, { u"atoms"_s, 200 }, { u"fee"_s, 10 } },
        });
    // Selecting part 1 sets the index and replaces the top-level id and metadata with those of
    // that part, so the call must come after the parts are inserted.
    zarn_split::selectPart(record, 1);
    return record;
}

// Plants a file without going through the journal code. The file is closed when the function
// returns, so its bytes are there for the next read.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Owner read and write, nothing for the group or others.
bool ownerOnly(const QString &path)
{
    // Qt also reports what the current user may do, in separate flags. The mask drops those, so
    // only the owner, group and other bits are compared.
    const QFileDevice::Permissions shown = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & shown) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A journal text of exactly `size` bytes: a record padded inside one string.
QByteArray journalOfSize(qint64 size)
{
    // The closing brace is cut off so that one more member can follow, and the tail puts it back.
    // The padding fills what head and tail leave of the size, so the size must be at least their
    // sum. An x needs no escape in JSON and takes one byte.
    const QByteArray head = QJsonDocument(paymentRecord()).toJson(QJsonDocument::Compact).chopped(1) + ",\"pad\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

class TstRelayJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void writeAndRead();
    void replaces();
    void writeRefused();
    void readLimit_data();
    void readLimit();
    void readUnreadable();
    void remove();
    void trusted_data();
    void trusted();
    void retryDelay_data();
    void retryDelay();

private:
    std::unique_ptr<QTemporaryDir> folder;
    QString path;
};

// Qt Test calls this before each test function and each data row. Replacing the pointer destroys
// the former temporary folder with its contents, so no journal carries over from one row to the
// next.
void TstRelayJournal::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    path = folder->filePath(zarn_journal::fileName);
}

// The record itself, compact, owner-only, and nothing left beside it.
void TstRelayJournal::writeAndRead()
{
    // A path with nothing at it reads as absent, an outcome distinct from unreadable.
    QCOMPARE(zarn_journal::read(path).outcome, zarn_journal::Outcome::Absent);
    QVERIFY(zarn_journal::write(path, splitRecord()));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QJsonDocument(splitRecord()).toJson(QJsonDocument::Compact));
    QVERIFY(ownerOnly(path));
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // show up here.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList { zarn_journal::fileName });

    const zarn_journal::Journal journal = zarn_journal::read(path);
    QCOMPARE(journal.outcome, zarn_journal::Outcome::Read);
    QCOMPARE(journal.record, splitRecord());
}

// The next part of a split payment replaces the journal; a journal that was
// readable by others before becomes owner-only.
void TstRelayJournal::replaces()
{
    QVERIFY(writeBytes(path, "{}"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QJsonObject next = splitRecord();
    // The parts stay the same and only the current one changes, so the journal read back must
    // carry the index, id and metadata of part 0.
    zarn_split::selectPart(next, 0);
    QVERIFY(zarn_journal::write(path, next));
    QCOMPARE(zarn_journal::read(path).record, next);
    QVERIFY(ownerOnly(path));
}

// Nothing is written, and an earlier journal stays as it was, when the record
// is too large or the file cannot be put in place.
void TstRelayJournal::writeRefused()
{
    QVERIFY(zarn_journal::write(path, paymentRecord()));
    QJsonObject large = paymentRecord();
    // The metadata alone takes up the whole limit, so the names and the other members push the
    // text over it.
    large.insert(u"metadata"_s, QString(zarn_journal::sizeLimit, u'a'));
    QVERIFY(!zarn_journal::write(path, large));
    QCOMPARE(zarn_journal::read(path).record, paymentRecord());

    // Root ignores permission bits: a directory where the file belongs stops
    // the commit.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(folder->path()).mkdir(zarn_journal::fileName));
    QVERIFY(!zarn_journal::write(path, paymentRecord()));
    QVERIFY(QFileInfo(path).isDir());
    // The parent folder does not exist, and the write fails instead of creating it.
    QVERIFY(!zarn_journal::write(folder->filePath(u"missing/relay.json"_s), paymentRecord()));
}

void TstRelayJournal::readLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // The limit is inclusive: a file of exactly that size is read, and one more byte makes it
    // unreadable.
    QTest::newRow("exactly the limit") << zarn_journal::sizeLimit << true;
    QTest::newRow("one byte more") << zarn_journal::sizeLimit + 1 << false;
}

void TstRelayJournal::readLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    QVERIFY(writeBytes(path, journalOfSize(size)));
    // Confirms the size on disk first, so that the boundary rows really test the boundary.
    QCOMPARE(QFileInfo(path).size(), size);
    const zarn_journal::Journal journal = zarn_journal::read(path);
    QCOMPARE(journal.outcome, read ? zarn_journal::Outcome::Read : zarn_journal::Outcome::Unreadable);
    // A refused read gives a record without an id, although the file does hold valid JSON with
    // one.
    QCOMPARE(journal.record.value(u"id"_s).toString(), read ? QString(64, u'c') : QString());
}

void TstRelayJournal::readUnreadable()
{
    QVERIFY(QDir(folder->path()).mkdir(zarn_journal::fileName));
    QCOMPARE(zarn_journal::read(path).outcome, zarn_journal::Outcome::Unreadable);
    QVERIFY(QDir(folder->path()).rmdir(zarn_journal::fileName));

    // Text that is no JSON object is read as an empty record, which the
    // validity rule then refuses.
    QVERIFY(writeBytes(path, "[1, 2]"));
    const zarn_journal::Journal journal = zarn_journal::read(path);
    QCOMPARE(journal.outcome, zarn_journal::Outcome::Read);
    QVERIFY(journal.record.isEmpty());
    QVERIFY(!zarn_journal::trusted(journal.record, owner));
}

void TstRelayJournal::remove()
{
    QVERIFY(zarn_journal::write(path, paymentRecord()));
    QVERIFY(zarn_journal::remove(path));
    QVERIFY(!QFileInfo::exists(path));
    // Removing a journal that is already gone counts as success, so the call can be repeated.
    QVERIFY(zarn_journal::remove(path));
    // A directory with something in it stands at the path, so it can be removed neither as a file
    // nor as an empty directory, and the failure must be reported.
    QVERIFY(QDir(folder->path()).mkpath(zarn_journal::fileName + u"/inside"_s));
    QVERIFY(!zarn_journal::remove(path));
}

void TstRelayJournal::trusted_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("trusted");

    // An undefined value removes the member and any other value replaces it, so one helper builds
    // both the missing and the altered rows.
    const auto changed = [](QJsonObject record, const QString &key, const QJsonValue &value) {
        if (value.isUndefined())
            record.remove(key);
        else
            record.insert(key, value);
        return record;
    };
    QTest::newRow("ordinary payment") << paymentRecord() << owner << true;
    QTest::newRow("split payment") << splitRecord() << owner << true;
    // Only the second character differs, so the whole address has to match and not just its length
    // or first character.
    QTest::newRow("another owner") << paymentRecord() << QString(owner).replace(1, 1, u'B') << false;
    QTest::newRow("owner missing") << changed(paymentRecord(), u"owner"_s, QJsonValue::Undefined) << owner << false;
    QTest::newRow("no wallet open") << changed(paymentRecord(), u"owner"_s, u""_s) << QString() << false;
    QTest::newRow("metadata empty") << changed(paymentRecord(), u"metadata"_s, u""_s) << owner << false;
    QTest::newRow("metadata not text") << changed(paymentRecord(), u"metadata"_s, 255) << owner << false;
    // Two parts have the indexes 0 and 1, so 2 is the first one out of range.
    QTest::newRow("part index equals the part count") << changed(splitRecord(), u"partIndex"_s, 2) << owner << false;
    // The same record is accepted without this member. Once it is present, even an empty list is
    // not taken as an ordinary payment.
    QTest::newRow("parts present but empty") << changed(paymentRecord(), u"parts"_s, QJsonArray()) << owner << false;
}

void TstRelayJournal::trusted()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, address);
    QFETCH(bool, trusted);
    QCOMPARE(zarn_journal::trusted(record, address), trusted);
}

// The delay doubles from 60 to 120 to 240 and then stays there. The row for 100 failures shows
// that a long run neither raises it further nor overflows.
void TstRelayJournal::retryDelay_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("delay");
    QTest::newRow("first") << 1 << qint64(60);
    QTest::newRow("second") << 2 << qint64(120);
    QTest::newRow("third") << 3 << qint64(240);
    QTest::newRow("fourth") << 4 << qint64(240);
    QTest::newRow("hundredth") << 100 << qint64(240);
}

void TstRelayJournal::retryDelay()
{
    QFETCH(int, failures);
    QFETCH(qint64, delay);
    QCOMPARE(zarn_journal::retryDelay(failures), delay);
}

QTEST_APPLESS_MAIN(TstRelayJournal)
#include "tst_relayjournal.moc"
