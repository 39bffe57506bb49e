/*
 * Keeps several wallets in separate folders below one data folder and points the one open wallet
 * core at the chosen one. An add builds its wallet in a fresh folder with a second, temporary
 * core: add checks the input and makes the job, then run, readAddress, personalise (personal modes
 * only), verifyKey and commit follow, each started from the previous result. The job is their
 * shared state, and while it exists select and add do nothing. The main wallet and the index stay
 * untouched until commit, which saves the index first and switches after. A step that fails goes
 * through reject, which drops the job and its folder.
 */
#include "walletbooks.h"

#include "booksindex.h"
#include "common/languagenotice.h"
#include "nativewallet.h"
#include "recoverywords.h"

#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace zarn_books;

namespace {

// The same RPC filename serves each added book; the folder tells the books apart.
const QString walletFile = QStringLiteral("zarn");
const QString personalWordsAttribute = QStringLiteral("zarn.personal.words.v1");

// In both modes the keys file starts out sealed with the user's own words: "personal" creates and
// exports one, "backup" imports one. Both then go through personalise, which moves the wallet to
// the ordinary password.
bool personalMode(const QString &mode)
{
    return mode == QLatin1String("personal") || mode == QLatin1String("backup");
}

} // namespace

// One running add: the new book's folder and the temporary wallet core that
// works in it.
struct WalletBooks::Job
{
    ~Job()
    {
        password.fill(QChar(0));
        words.fill(QChar(0));
        // Locks the temporary wallet: its child ends and its session folder
        // goes, before the book folder itself is removed.
        tempWallet.reset();
        // Deletes the folder from disk unless commit has turned auto-removal off.
        bookDir.reset();
    }

    QString mode;
    QString password;
    // The recovery phrase in "seed" mode; in the personal modes, the password that first opens the
    // keys file.
    QString words;
    QString address;
    // Address and session token of the main wallet when the add began; commit refuses to switch if
    // either has changed since.
    QString expectedAddress;
    qint64 expectedSession = 0;
    // Read from in "backup" mode, written to in "personal" mode.
    QUrl backup;
    std::unique_ptr<QTemporaryDir> bookDir;
    std::unique_ptr<NativeWallet> tempWallet;
    // Set by the first failure. The job lives on until the event loop runs again, so late
    // callbacks test this flag before they go on.
    bool rejected = false;
};

// Without an index file the defaults hold: the original book is active, the list is empty and a
// first save may create the index.
WalletBooks::WalletBooks(const QString &dataDir, NativeWallet &wallet, QObject *parent)
    : QObject(parent), dataDir(dataDir), wallet(wallet)
{
    // Status texts are translated when read, so a language change has to make the bindings read
    // them again.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &WalletBooks::changed);
    const QString path = this->dataDir.filePath(indexFile);
    if (!QFileInfo::exists(path))
        return;
    loadedIndex = readFile(path, indexLimit);
    const Index index = parseIndex(loadedIndex);
    // A valid index is not enough: the active book must still have its keys file, or the wallet
    // core would be sent to a folder with no wallet.
    if (index.trusted && QFileInfo::exists(QDir(folder(index.active)).filePath(keysFile))) {
        books = index.books;
        active = index.active;
        wallet.changeDirectory(folder(active));
        return;
    }
    // From here on saveIndex refuses, so the file that failed the check stays on disk as it is.
    indexTrusted = false;
    statusOnly(trStatus("Seznam peněženek se nepodařilo ověřit."));
}

WalletBooks::~WalletBooks()
{
    dropJob();
}

// The id is not checked here: select looks it up in the list first, and commit tests it with
// validId.
QString WalletBooks::folder(const QString &id) const
{
    if (id == originalId)
        return dataDir.absolutePath();
    return dataDir.absoluteFilePath(QStringLiteral("books/") + id);
}

// The one changed signal also covers the entries, the active id and the busy state, so callers
// update those before calling this.
void WalletBooks::statusOnly(const StatusText &text)
{
    statusText = text;
    Q_EMIT changed();
}

bool WalletBooks::saveIndex(const QJsonArray &list, const QString &id)
{
    // Guards the compare and the write below as one step. It does not wait: a lock held elsewhere
    // means failure, and the destructor releases it on every return.
    QLockFile lock(dataDir.filePath(lockFile));
    if (!indexTrusted || !lock.tryLock(0))
        return false;
    // Another instance may have written the index since this one read it;
    // its content wins.
    const QString path = dataDir.filePath(indexFile);
    // The first test catches a file that appeared or vanished: present but none loaded gives true
    // == true, absent but bytes loaded gives false == false, and both refuse. The second catches
    // changed content.
    if (QFileInfo::exists(path) == loadedIndex.isEmpty() || readFile(path, indexLimit) != loadedIndex)
        return false;
    const QByteArray bytes = serializeIndex(list, id);
    if (!privateWrite(path, bytes))
        return false;
    // Memory follows the disk only after a successful write, so a failed save leaves the list and
    // active book as they were. The new bytes are what the next save compares against.
    loadedIndex = bytes;
    books = list;
    active = id;
    return true;
}

void WalletBooks::select(const QString &id)
{
    if (job || wallet.busyFlagSet() || wallet.genesisSigningSet() || id == active)
        return;
    if (!wallet.review().isEmpty()) {
        statusOnly(trStatus("Nejdřív dokonči nebo zruš rozpracovanou platbu."));
        return;
    }
    const bool listed = std::any_of(books.cbegin(), books.cend(), [&id](const QJsonValue &entry) {
        return entry.toObject().value(QLatin1String("id")).toString() == id;
    });
    if (!listed)
        return;
    // The choice is saved before the switch; if either test fails, the wallet core stays in its
    // present folder.
    if (!QFileInfo::exists(QDir(folder(id)).filePath(keysFile)) || !saveIndex(books, id)) {
        statusOnly(trStatus("Výběr peněženky se nepodařilo uložit."));
        return;
    }
    // Listeners hear this while the wallet core is still in the old folder, though the active id
    // already names the new book.
    Q_EMIT switching();
    wallet.changeDirectory(folder(id));
    statusOnly(trStatus("Vybraná peněženka je připravená k odemčení."));
}

void WalletBooks::add(const QString &mode, const QString &password, const QString &words, const QUrl &backup)
{
    if (job || wallet.busyFlagSet() || wallet.genesisSigningSet())
        return;
    // commit could not save the new book anyway, so the add stops before any folder or core is
    // made.
    if (!indexTrusted) {
        statusOnly(trStatus("Seznam peněženek se nepodařilo ověřit."));
        return;
    }
    if (!wallet.review().isEmpty()) {
        statusOnly(trStatus("Nejdřív dokonči nebo zruš rozpracovanou platbu."));
        return;
    }
    // New books share the existing wallet's password, because commit opens the new one with it.
    // With no wallet yet, any password of at least 8 characters will do: 7 are refused, 8 pass.
    if (wallet.exists() ? !wallet.matchesPassword(password) : password.size() < 8) {
        statusOnly(trStatus("Zkontroluj heslo peněženky."));
        return;
    }
    if (mode != QLatin1String("random") && mode != QLatin1String("seed") && !personalMode(mode))
        return;
    QString normalized = normalizeWords(words);
    if (mode == QLatin1String("seed")) {
        const zarn_words::PhraseCheck check = zarn_words::checkPhrase(words);
        if (check.problem != zarn_words::Problem::None) {
            normalized.fill(QChar(0));
            statusOnly(zarn_words::problemText(check));
            return;
        }
    }
    if (personalMode(mode)) {
        const QString local = backup.isLocalFile() ? backup.toLocalFile() : QString();
        if (normalized.isEmpty() || normalized.size() > wordsLimit || local.isEmpty()) {
            normalized.fill(QChar(0));
            statusOnly(trStatus("Vyber záložní soubor a zadej vlastní slova."));
            return;
        }
        // Canonical paths resolve links, so a linked parent folder cannot lead back into the
        // wallet data. The parent is tested because in "personal" mode the file need not exist
        // yet; a chosen file that is itself a link is refused.
        const QString data = QFileInfo(dataDir.absolutePath()).canonicalFilePath();
        const QFileInfo chosen(local);
        if (!data.isEmpty()
            && (insideFolder(QFileInfo(chosen.absolutePath()).canonicalFilePath(), data) || chosen.isSymLink())) {
            normalized.fill(QChar(0));
            statusOnly(trStatus("Vyber záložní soubor mimo složku peněženky."));
            return;
        }
    }
    auto made = std::make_unique<Job>();
    // The folder is made where it will stay, so commit has nothing to move. QTemporaryDir replaces
    // the X's to get an unused name, which later becomes the book's id.
    if (dataDir.mkpath(QStringLiteral("books")))
        made->bookDir = std::make_unique<QTemporaryDir>(dataDir.absoluteFilePath(QStringLiteral("books/book-XXXXXX")));
    if (!made->bookDir || !made->bookDir->isValid()) {
        normalized.fill(QChar(0));
        statusOnly(trStatus("Pro novou peněženku nelze vytvořit složku."));
        return;
    }
    made->mode = mode;
    made->password = password;
    made->words = std::move(normalized);
    made->backup = backup;
    made->expectedAddress = wallet.currentAddress();
    made->expectedSession = wallet.currentSessionToken();
    made->tempWallet = std::make_unique<NativeWallet>(made->bookDir->path());
    // The temporary child asks the daemon the main wallet reaches: its own
    // node when it has one, the gateway otherwise (when it has that).
    if (!wallet.hasGateway())
        made->tempWallet->dropGateway();
    if (!wallet.ownNode().isEmpty())
        made->tempWallet->setLocalNodeEndpoint(wallet.ownNode().toString());
    // Must come before the steps below: reject does nothing without a job, and busy has to be true
    // when the status is announced.
    job = std::move(made);
    statusOnly(trStatus("Připravuji peněženku…"));

    // The keys file has to be in the folder before the core starts, since run only asks the core
    // to open it.
    if (mode == QLatin1String("backup")) {
        const QByteArray keys = readFile(backup.toLocalFile(), keysLimit);
        if (keys.isEmpty() || !privateWrite(QDir(job->bookDir->path()).filePath(keysFile), keys)) {
            reject(trStatus("Záložní soubor se nepodařilo načíst."));
            return;
        }
    }

    NativeWallet *temporary = job->tempWallet.get();
    // Set before the connection below, whose handler takes a cleared busy flag together with a
    // status text as a failed start.
    temporary->setBusyFlag(true);
    // The wallet core's failure path clears its busy flag and leaves a text.
    connect(temporary, &NativeWallet::changed, this, [this] {
        if (job && !job->rejected && !job->tempWallet->busyFlagSet() && !job->tempWallet->statusText().isEmpty())
            reject(trStatus("Místní jádro se nepodařilo otevřít."));
    });
    temporary->start([this] { run(); });
}

// Results are dropped once the job has ended or been rejected, so the steps passed as `then` may
// use the job without testing it. An error from the core ends the whole add.
void WalletBooks::rpc(const QString &method, const QJsonObject &params, std::function<void(QJsonObject)> then)
{
    job->tempWallet->call(
        method,
        params,
        [this, then = std::move(then)](const QJsonObject &result) {
            if (job && !job->rejected)
                then(result);
        },
        [this] {
            // Only the personal modes have a backup file to look at.
            reject(job && job->mode == QLatin1String("seed")
                    ? trStatus("Jádro slova nepřijalo. Zkontroluj všechna slova i jejich pořadí.")
                    : trStatus("Jádro odmítlo operaci. Zkontroluj slova a vybranou zálohu."));
        });
}

void WalletBooks::run()
{
    if (!job || job->rejected)
        return;
    // In the personal modes the wallet is first sealed with the own words, so the file personalise
    // exports opens with those words and not with the everyday password.
    QJsonObject params {
        { QStringLiteral("filename"), walletFile },
        { QStringLiteral("password"), personalMode(job->mode) ? job->words : job->password },
    };
    QString method;
    if (job->mode == QLatin1String("backup")) {
        method = QStringLiteral("open_wallet");
    } else if (job->mode == QLatin1String("seed")) {
        method = QStringLiteral("restore_deterministic_wallet");
        params.insert(QStringLiteral("seed"), job->words);
        // Scans from the first block, as nothing here tells when the phrase was first used.
        params.insert(QStringLiteral("restore_height"), 0);
    } else {
        method = QStringLiteral("create_wallet");
        params.insert(QStringLiteral("language"), QStringLiteral("English"));
        // Only with a known chain height: offline, the wallet RPC program
        // would set the new wallet's scan start from an estimate and skip
        // every block below it.
        job->tempWallet->chainHeight([this, method, params](qint64 height) {
            // This callback does not pass through rpc, so it needs the job test of its own.
            if (!job || job->rejected)
                return;
            if (height < 1) {
                reject(trStatus("Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, "
                          "až bude spojení."));
                return;
            }
            rpc(method, params, [this](const QJsonObject &) { readAddress(); });
        });
        // The callback above sends create_wallet; going on would send it a second time.
        return;
    }
    rpc(method, params, [this](const QJsonObject &) { readAddress(); });
}

void WalletBooks::readAddress()
{
    rpc(QStringLiteral("get_address"), { { QStringLiteral("account_index"), 0 } }, [this](const QJsonObject &result) {
        job->address = result.value(QLatin1String("address")).toString();
        if (!validAddress(job->address)) {
            reject(trStatus("Jádro nevrátilo nativní adresu ZARN."));
            return;
        }
        // The main wallet's address is compared separately because the list is empty until the
        // first add has been committed.
        const bool known = job->address == job->expectedAddress
            || std::any_of(books.cbegin(), books.cend(), [this](const QJsonValue &entry) {
                   return entry.toObject().value(QLatin1String("address")).toString() == job->address;
               });
        if (known) {
            reject(trStatus("Tuto adresu už máš mezi uloženými peněženkami."));
            return;
        }
        // These wallets already carry the ordinary password, so only the reopening test remains.
        if (!personalMode(job->mode)) {
            rpc(QStringLiteral("close_wallet"), {}, [this](const QJsonObject &) { verifyKey(); });
            return;
        }
        rpc(QStringLiteral("query_key"),
            { { QStringLiteral("key_type"), QStringLiteral("mnemonic") } },
            [this](const QJsonObject &key) {
                // Only the word count matters, so the phrase is wiped as soon as it is counted.
                QString mnemonic = key.value(QLatin1String("key")).toString().simplified();
                const qsizetype count = wordCount(mnemonic);
                mnemonic.fill(QChar(0));
                if (count != 25) {
                    reject(trStatus("Záloha neobsahuje nativní peněženku s 25 slovy."));
                    return;
                }
                rpc(QStringLiteral("close_wallet"), {}, [this](const QJsonObject &) { personalise(); });
            });
    });
}

void WalletBooks::personalise()
{
    if (job->mode == QLatin1String("personal")) {
        // The backup is taken while the keys file is still sealed with the
        // own words.
        const QString local = job->backup.isLocalFile() ? job->backup.toLocalFile() : QString();
        const QByteArray keys = readFile(QDir(job->bookDir->path()).filePath(keysFile), keysLimit);
        // The order counts: nothing is written unless there is a local path and a keys file, and
        // reading the copy back proves that it holds the same bytes.
        if (local.isEmpty() || keys.isEmpty() || !privateWrite(local, keys) || readFile(local, keysLimit) != keys) {
            reject(trStatus("Uložení a kontrola záložního souboru se nezdařily."));
            return;
        }
    }
    const QJsonObject open { { QStringLiteral("filename"), walletFile }, { QStringLiteral("password"), job->words } };
    rpc(QStringLiteral("open_wallet"), open, [this](const QJsonObject &) {
        const QJsonObject change {
            { QStringLiteral("old_password"), job->words },
            { QStringLiteral("new_password"), job->password },
        };
        // After this the wallet opens with the shared password. The own words are then kept inside
        // it as an attribute, and store precedes close_wallet so that they are on disk before
        // verifyKey reopens it.
        rpc(QStringLiteral("change_wallet_password"), change, [this](const QJsonObject &) {
            const QJsonObject attribute {
                { QStringLiteral("key"), personalWordsAttribute },
                { QStringLiteral("value"), job->words },
            };
            rpc(QStringLiteral("set_attribute"), attribute, [this](const QJsonObject &) {
                rpc(QStringLiteral("store"), {}, [this](const QJsonObject &) {
                    rpc(QStringLiteral("close_wallet"), {}, [this](const QJsonObject &) { verifyKey(); });
                });
            });
        });
    });
}

// Reopens the closed wallet from disk with the password commit will use, and expects the address
// seen before. This shows that the files work before the index names them.
void WalletBooks::verifyKey()
{
    const QJsonObject open { { QStringLiteral("filename"), walletFile },
        { QStringLiteral("password"), job->password } };
    rpc(QStringLiteral("open_wallet"), open, [this](const QJsonObject &) {
        rpc(QStringLiteral("get_address"),
            { { QStringLiteral("account_index"), 0 } },
            [this](const QJsonObject &result) {
                if (result.value(QLatin1String("address")).toString() != job->address) {
                    reject(trStatus("Ověření nové peněženky selhalo."));
                    return;
                }
                rpc(QStringLiteral("close_wallet"), {}, [this](const QJsonObject &) {
                    // commit destroys the temporary core, which must not happen inside that core's
                    // own callback. The job is tested again because it may end before the timer
                    // fires.
                    QTimer::singleShot(0, this, [this] {
                        if (job && !job->rejected)
                            commit();
                    });
                });
            });
    });
}

void WalletBooks::commit()
{
    // The user could act on the main wallet while the steps ran; switching now would cut off an
    // operation or payment in progress.
    const bool unchanged = wallet.currentSessionToken() == job->expectedSession
        && wallet.currentAddress() == job->expectedAddress && !wallet.busyFlagSet() && !wallet.genesisSigningSet()
        && wallet.review().isEmpty();
    if (!unchanged) {
        reject(trStatus("Stav původní peněženky se změnil. Otevři ji a zkus to znovu."));
        return;
    }
    QJsonArray list = books;
    // The first add also lists the wallet that was there before the index. From an open original
    // wallet it writes two entries, and the next add makes three.
    if (list.isEmpty() && validAddress(job->expectedAddress)) {
        list.append(QJsonObject {
            { QStringLiteral("id"), originalId },
            { QStringLiteral("address"), job->expectedAddress },
        });
    }
    const QString id = QFileInfo(job->bookDir->path()).fileName();
    list.append(QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("address"), job->address },
        { QStringLiteral("personal"), personalMode(job->mode) },
    });
    // Saved while auto-removal is still on, so a failure here still deletes the new folder.
    if (!validId(id) || !saveIndex(list, id)) {
        reject(trStatus("Výběr peněženky se nepodařilo uložit."));
        return;
    }
    // The index now names this folder, so it must outlive the job.
    job->bookDir->setAutoRemove(false);
    QString password = job->password;
    const bool randomWords = job->mode == QLatin1String("random");
    // Ends the temporary core before the main one enters the same folder. The password and mode
    // were copied out above because the job is gone after this.
    dropJob();
    Q_EMIT switching();
    wallet.changeDirectory(folder(id));
    wallet.access(password, QString());
    password.fill(QChar(0));
    // Its words are the only way back to the new wallet's coins: the book
    // leads to them once the wallet is open.
    if (randomWords)
        wallet.markNewWallet();
    statusOnly(trStatus("Nová peněženka je vybraná."));
    Q_EMIT added();
}

// The first failure wins; later ones are ignored.
void WalletBooks::reject(const StatusText &text)
{
    if (!job || job->rejected)
        return;
    job->rejected = true;
    // Deferred because the call often comes from a callback of the temporary core, which dropJob
    // destroys. Until then the job still blocks a new add, and the status follows the drop so that
    // busy already reads false.
    QTimer::singleShot(0, this, [this, text] {
        dropJob();
        statusOnly(text);
    });
}

void WalletBooks::dropJob()
{
    if (!job)
        return;
    // Without this, a changed signal sent during the teardown would still reach the handler set up
    // in add.
    disconnect(job->tempWallet.get(), nullptr, this, nullptr);
    // The member is null before destruction starts, so code reached from it finds no job.
    std::unique_ptr<Job> ended = std::move(job);
    ended.reset();
}
