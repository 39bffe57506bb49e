// The wallet session: opening, creating and restoring a wallet, the steps
// after every unlock, the password tag, and the timed reveal of the words.
#include "common/secrets.h"
#include "history/history.h"
#include "nativewallet.h"
#include "payments/relayjournal.h"
#include "recoverywords.h"

#include <QFileInfo>
#include <QTimer>

#include <sodium.h>

#include <memory>

namespace {

// How long revealed words stay on screen.
constexpr int wordsVisibleMs = 30000;

const QString personalWordsAttribute = QStringLiteral("zarn.personal.words.v1");

// HMAC-SHA-512-256 (libsodium's crypto_auth) of the password under the key.
// The streaming form gives the same tag for the 32-byte keys in use and stays
// defined for a key of any other length.
QByteArray passwordTag(const QString &password, const QByteArray &key)
{
    QByteArray bytes = password.toUtf8();
    QByteArray tag(crypto_auth_hmacsha512256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha512256_state state;
    crypto_auth_hmacsha512256_init(
        &state, reinterpret_cast<const unsigned char *>(key.constData()), static_cast<size_t>(key.size()));
    crypto_auth_hmacsha512256_update(&state,
        reinterpret_cast<const unsigned char *>(bytes.constData()),
        static_cast<unsigned long long>(bytes.size()));
    crypto_auth_hmacsha512256_final(&state, reinterpret_cast<unsigned char *>(tag.data()));
    sodium_memzero(&state, sizeof state);
    zarn_secrets::wipe(bytes);
    return tag;
}

} // namespace

void NativeWallet::access(const QString &password, const QString &restoreWords)
{
    if (busyFlag || !address.isEmpty())
        return;
    // Length in UTF-16 code units; an existing wallet opens with whatever
    // password it was made with.
    if (password.isEmpty() || (!exists() && password.size() <= 7)) {
        fail(trStatus("Pro novou peněženku zadej heslo alespoň o osmi znacích."));
        return;
    }
    if (exists() && !restoreWords.isEmpty()) {
        fail(trStatus("V tomto zařízení už je uložená nativní peněženka."));
        return;
    }
    // Checked before any child starts: the form keeps what was typed, and
    // the status names the word or the count to mend.
    QString phrase;
    if (!exists() && !restoreWords.trimmed().isEmpty()) {
        const zarn_words::PhraseCheck check = zarn_words::checkPhrase(restoreWords);
        if (check.problem != zarn_words::Problem::None) {
            fail(zarn_words::problemText(check));
            return;
        }
        phrase = check.phrase;
    }

    busyFlag = true;
    status = trStatus("Otevírám místní peněženku…");
    Q_EMIT changed();

    start([this, password, phrase]() {
        const bool existed = exists();
        QJsonObject params {
            { QStringLiteral("filename"), QStringLiteral("zarn") },
            { QStringLiteral("password"), password },
        };
        QString method;
        if (existed) {
            method = QStringLiteral("open_wallet");
        } else if (!phrase.isEmpty()) {
            // Restored from block 0: the scan start is given, never estimated.
            method = QStringLiteral("restore_deterministic_wallet");
            params.insert(QStringLiteral("seed"), phrase);
            params.insert(QStringLiteral("restore_height"), 0);
        } else {
            method = QStringLiteral("create_wallet");
            params.insert(QStringLiteral("language"), QStringLiteral("English"));
        }
        const bool creating = method == QLatin1String("create_wallet");
        auto open = [this, password, existed, creating, method, params]() {
            call(
                method,
                params,
                [this, password, creating](const QJsonObject &) {
                    zarn_secrets::wipe(tagKey);
                    zarn_secrets::wipe(storedTag);
                    tagKey = QByteArray(crypto_auth_KEYBYTES, Qt::Uninitialized);
                    randombytes_buf(tagKey.data(), static_cast<size_t>(tagKey.size()));
                    storedTag = passwordTag(password, tagKey);
                    if (creating)
                        wordsUnseen = true;
                    identity();
                },
                [this, existed]() {
                    fail(existed ? trStatus("Peněženku se nepodařilo odemknout. Zkontroluj heslo.")
                                 : trStatus("Peněženku se nepodařilo vytvořit. Při obnově ověř všechna slova i jejich "
                                      "pořadí."));
                },
                {},
                // No refusal came back: nothing says the password or the
                // words were wrong.
                [this]() {
                    fail(trStatus("Místní jádro peněženky (%1) neodpovědělo, a tak peněženka zůstává zamčená. Zkus "
                                  "to znovu.")
                             .arg(QFileInfo(engine()).fileName()));
                });
        };
        if (!creating) {
            open();
            return;
        }
        chainHeight([this, open](qint64 height) {
            if (height < 1) {
                fail(trStatus("Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, "
                        "až bude spojení."));
                return;
            }
            open();
        });
    });
}

void NativeWallet::chainHeight(std::function<void(qint64)> then)
{
    const qint64 token = sessionToken;
    auto ask = [this, token, then = std::move(then)]() {
        if (token != sessionToken)
            return;
        bridge.blockCount([this, token, then](qint64 height) {
            if (token == sessionToken)
                then(height);
        });
    };
    if (!bridge.ownNodePending()) {
        ask();
        return;
    }
    // The own node's check ends with a change of route when it passes, and
    // with a refusal when it fails: the height is then asked of the route
    // that stands, the gateway after a refusal. The bound only covers a
    // check whose end never comes.
    auto *waiting = new QObject(this);
    auto once = [waiting, ask, done = std::make_shared<bool>(false)]() {
        if (*done)
            return;
        *done = true;
        waiting->deleteLater();
        ask();
    };
    connect(&bridge, &NodeBridge::routeChanged, waiting, once, Qt::QueuedConnection);
    connect(&bridge, &NodeBridge::ownNodeRefused, waiting, once, Qt::QueuedConnection);
    QTimer::singleShot(ownNodeWaitMs, waiting, once);
}

void NativeWallet::access(const QString &password)
{
    access(password, QString());
}

void NativeWallet::identity()
{
    call(QStringLiteral("get_address"), { { QStringLiteral("account_index"), 0 } }, [this](const QJsonObject &result) {
        address = result.value(QLatin1String("address")).toString();
        // A primary address is 95 base58 characters; nothing else is shown
        // or handed on as the wallet's own.
        if (address.size() != 95 || !zarn_history::historyAddress(address)) {
            lock();
            fail(trStatus("Jádro nevrátilo příjmovou adresu."));
            return;
        }
        const StatusText journalError = restoreRelayJournal();
        if (!journalError.isEmpty()) {
            lock();
            fail(journalError);
            return;
        }
        finish(trStatus("Peněženka je odemčená."));
        refresh();
    });
}

StatusText NativeWallet::restoreRelayJournal()
{
    // The file is never changed here: a journal that is refused keeps the
    // wallet locked until it can be resumed.
    const zarn_journal::Journal journal = zarn_journal::read(bookDirectory.filePath(zarn_journal::fileName));
    switch (journal.outcome) {
    case zarn_journal::Outcome::Absent:
        return {};
    case zarn_journal::Outcome::Unreadable:
        return trStatus("Záznam rozpracované platby nelze načíst.");
    case zarn_journal::Outcome::Read:
        break;
    }
    pendingPayment = journal.record;
    if (!zarn_journal::trusted(pendingPayment, address))
        return trStatus("Záznam rozpracované platby nelze ověřit.");
    // The first finished sync pass verifies the payment (nextCheckTime is 0).
    committed = true;
    return {};
}

bool NativeWallet::matchesPassword(const QString &password) const
{
    if (address.isEmpty() || storedTag.isEmpty())
        return false;
    QByteArray tag = passwordTag(password, tagKey);
    const bool equal = tag.size() == storedTag.size()
        && sodium_memcmp(tag.constData(), storedTag.constData(), static_cast<size_t>(tag.size())) == 0;
    zarn_secrets::wipe(tag);
    return equal;
}

void NativeWallet::reveal(const QString &password)
{
    showWords(password, false);
}

void NativeWallet::revealPersonal(const QString &password)
{
    showWords(password, true);
}

void NativeWallet::markNewWallet()
{
    wordsUnseen = true;
    Q_EMIT changed();
}

void NativeWallet::revealNew()
{
    if (!isNewWallet())
        return;
    // The offer stands until the words are on screen: a failed read can be
    // tried again, and nothing else asks for attention in between.
    hideWords();
    fetchWords(false);
}

void NativeWallet::showWords(const QString &password, bool personal)
{
    hideWords();
    if (address.isEmpty() || storedTag.isEmpty())
        return;
    if (!matchesPassword(password)) {
        status = revealRefusal = trStatus("Heslo nesouhlasí. Boží slova zůstávají skrytá.");
        revealRefused = true;
        Q_EMIT changed();
        return;
    }
    fetchWords(personal);
}

void NativeWallet::fetchWords(bool personal)
{
    const qint64 generation = wordsGeneration;
    const QString field = personal ? QStringLiteral("value") : QStringLiteral("key");
    const QString method = personal ? QStringLiteral("get_attribute") : QStringLiteral("query_key");
    const QJsonObject params = personal ? QJsonObject { { QStringLiteral("key"), personalWordsAttribute } }
                                        : QJsonObject { { QStringLiteral("key_type"), QStringLiteral("mnemonic") } };
    call(
        method,
        params,
        [this, generation, field, personal](const QJsonObject &result) {
            if (generation != wordsGeneration || address.isEmpty())
                return;
            QString revealed = result.value(field).toString().simplified();
            if (revealed.isEmpty()) {
                status = trStatus("Tato peněženka nemá obnovovací frázi.");
                Q_EMIT changed();
                return;
            }
            words = std::move(revealed);
            wordsTimer.start(wordsVisibleMs);
            // A refusal of an earlier try no longer holds.
            if (revealRefused && status == revealRefusal) {
                status.clear();
                Q_EMIT changed();
            }
            revealRefused = false;
            Q_EMIT wordsChanged();
            if (wordsUnseen && !personal) {
                wordsUnseen = false;
                Q_EMIT changed();
            }
        },
        [this, generation]() {
            if (generation != wordsGeneration)
                return;
            status = trStatus("Obnovovací frázi se nepodařilo načíst.");
            Q_EMIT changed();
        });
}
