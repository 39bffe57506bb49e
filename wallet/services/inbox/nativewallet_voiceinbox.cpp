// The receiving side of the payment attachments: the inbox cycle that the
// wallet core runs after each sync pass in step (registration, baseline,
// index, retries, automatic playback), and the opening of one attachment:
// fetched or cached, proved against its payment, decrypted and decoded.
// Background work never shows a failure; only what the user started does.
#include "common/zarnmainnet.h"
#include "nativewallet.h"
#include "services/inbox/attachment.h"
#include "services/inbox/inboxprotocol.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

QString journalPath(const QDir &book, const QString &folder, const QString &id)
{
    return book.filePath(folder + QLatin1Char('/') + id + QStringLiteral(".json"));
}

// Also false when the running instance is not a QGuiApplication, as in a console program, so
// automatic playback does not start there.
bool applicationActive()
{
    const auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return application && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace

// One cycle takes one of three ways. A registration that is due uses up the whole cycle; within
// the index pause just the retry and the playback run; otherwise a signed index request goes out
// and those two follow its answer. voiceIndexInFlight keeps a second cycle from starting until
// that answer or a failure has come.
void NativeWallet::refreshVoiceIndex()
{
    if (!isOpen() || !syncReady() || busyFlag || genesisSigning || committed || voiceIndexInFlight)
        return;
    if (voiceEndpoint && voiceEndpoint->isEmpty())
        return; // no inbox service
    if (!zarn_mainnet::isMainnetAddress(address))
        return;
    // Uses the last accepted index, before any network step: history or the journal folders may
    // have changed since, and the marks stay right even when the service does not answer.
    updateVoiceIds(inboxIds);

    const qint64 current = now();
    const QJsonObject registration = zarn_inbox::readVoiceJson(bookDirectory.filePath(zarn_inbox::registrationFile));
    // A missing or unreadable file reads as the empty object, whose owner is empty, so it counts
    // as not registered, just like a file of another address. While the registration pause lasts,
    // the cycle goes on without one.
    if (registration.value(QLatin1String("owner")).toString() != address && current >= nextVoiceRegistration) {
        registerPaymentInbox(true);
        return;
    }
    // Called for its side effect: the first cycle that gets here with a known network height
    // writes the baseline file, even if automatic playback is off at the time.
    voiceBaseline();
    if (current < nextVoiceIndex) {
        // The retry goes first. If it starts an upload, busyFlag is set and maybeAutoVoice
        // returns, so playback waits for a later cycle.
        maybeRetryAttachment();
        maybeAutoVoice();
        return;
    }

    voiceIndexInFlight = true;
    // Moved on before the request, so a failed one waits too: after a request at 1000 the next
    // goes out at 1060 at the earliest.
    nextVoiceIndex = current + zarn_inbox::indexPause;
    const QString owner = address;
    // Time and nonce are fixed as strings once, because the signed line and the request must hold
    // the very same characters.
    const QString timestamp = QString::number(current);
    const QString nonce = zarn_inbox::nonce();
    // An index that fails does not hold up the rest of the cycle: retry and playback go on with
    // the ids known from before.
    const auto failed = [this]() {
        voiceIndexInFlight = false;
        maybeRetryAttachment();
        maybeAutoVoice();
    };
    voiceSign(
        zarn_inbox::indexMessage(owner, timestamp, nonce),
        [this, owner, timestamp, nonce, failed](const QString &signature) {
            voiceRequest(
                {
                    { QStringLiteral("action"), QStringLiteral("index") },
                    { QStringLiteral("address"), owner },
                    { QStringLiteral("timestamp"), timestamp },
                    { QStringLiteral("nonce"), nonce },
                    { QStringLiteral("signature"), signature },
                },
                [this](const QJsonObject &reply) {
                    voiceIndexInFlight = false;
                    // Too many or malformed ids drop the whole reply, and
                    // with it this cycle's retry and playback.
                    const std::optional<QSet<QString>> ids = zarn_inbox::indexIds(reply);
                    if (!ids)
                        return;
                    // Replaces the earlier set instead of adding to it. An id the service no
                    // longer lists loses its mark unless a journal folder still holds its file.
                    inboxIds = *ids;
                    updateVoiceIds(inboxIds);
                    maybeRetryAttachment();
                    maybeAutoVoice();
                },
                failed);
        },
        failed);
}

// Rebuilds voiceIdSet, the history rows whose attachment can be opened. An incoming payment counts
// when the service lists it or voice-inbox has its file, an outgoing one when voice-sent has the
// sender's copy. An id without a history row is left out.
void NativeWallet::updateVoiceIds(const QSet<QString> &listed)
{
    // One listing of each journal folder rather than a file test per row: a
    // history of ten thousand transfers made that ten thousand system calls
    // on the window's thread after every sync pass. The same entries count
    // as a test of the path would find: anything there, through a link.
    const auto journal = [this](const QString &folder) {
        QSet<QString> ids;
        const QDir directory(bookDirectory.filePath(folder));
        const QStringList names = directory.entryList(
            { QStringLiteral("*.json") }, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Cutting five characters takes off ".json": a 69-character name leaves a 64-character id.
        // Other names may get into the set but do no harm, since the rows below must pass hex64.
        for (const QString &name : names)
            ids.insert(name.chopped(5));
        return ids;
    };
    const QSet<QString> received = journal(zarn_inbox::inboxFolder);
    const QSet<QString> sent = journal(zarn_inbox::sentFolder);
    QSet<QString> ids;
    // Without an attachment anywhere no row needs a look.
    const bool any = !listed.isEmpty() || !received.isEmpty() || !sent.isEmpty();
    const QVariantList rows = any ? history : QVariantList();
    for (const QVariant &rowValue : rows) {
        const QVariantMap row = rowValue.toMap();
        const QString id = row.value(QStringLiteral("id")).toString();
        if (!zarn_inbox::hex64(id) || !(listed.contains(id) || received.contains(id) || sent.contains(id)))
            continue;
        // The direction decides which source counts: an outgoing id that the service lists still
        // gets no mark, because playPaymentVoice opens outgoing rows from voice-sent alone.
        if (row.value(QStringLiteral("incoming")).toBool()) {
            if (listed.contains(id) || received.contains(id))
                ids.insert(id);
        } else if (sent.contains(id)) {
            ids.insert(id);
        }
    }
    // This runs after sync passes, mostly with the same result; without the test each run would
    // make the window refresh for nothing.
    if (ids == voiceIdSet)
        return;
    voiceIdSet = ids;
    Q_EMIT changed();
}

// Gives the lowest height at which an incoming payment may play by itself, or -1 for no automatic
// playback. The height is fixed once per book and then read back, so payments from before it stay
// silent: with a baseline of 500, a payment at 499 is skipped and one at 500 plays.
qint64 NativeWallet::voiceBaseline()
{
    const QString path = bookDirectory.filePath(zarn_inbox::baselineFile);
    const QJsonObject baseline = zarn_inbox::readVoiceJson(path);
    const QJsonValue height = baseline.value(QLatin1String("height"));
    // Accepts whole numbers alone. For 12.5, toInteger gives its default 0, which differs from
    // 12.5, so stored becomes -1; the test for stored > 0 then also turns away zero and negative
    // heights.
    const qint64 stored
        = height.isDouble() && height.toDouble() == double(height.toInteger()) ? height.toInteger() : -1;
    if (baseline.value(QLatin1String("owner")).toString() == address && stored > 0)
        return stored;
    // exists() follows a link and is false for a dangling one, hence the separate link test.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return -1; // another owner's, or damaged: automatic playback stays off in this book
    // Nothing is written until the height is known. A file with height 0 would fail the stored > 0
    // test in later calls and, by existing, keep a proper one from being made.
    if (networkHeight <= 0)
        return -1;
    const QJsonObject made { { QStringLiteral("height"), networkHeight }, { QStringLiteral("owner"), address } };
    return zarn_inbox::writeVoiceJson(path, made) ? networkHeight : -1;
}

void NativeWallet::receiveVoice(const QString &id)
{
    playPaymentVoice(id, false);
}

// Opens the attachment of one history row: from its journal file if that fits, otherwise, for an
// incoming payment, from the inbox service. An automatic call is limited to incoming rows of
// height 0 or more and fails without a text; a call by the user ends in a visible status.
void NativeWallet::playPaymentVoice(const QString &id, bool automatic)
{
    if (!isOpen() || busyFlag || genesisSigning || audioBusy || !zarn_inbox::hex64(id))
        return;
    QVariantMap row;
    for (const QVariant &value : std::as_const(history)) {
        if (value.toMap().value(QStringLiteral("id")).toString() == id) {
            row = value.toMap();
            break;
        }
    }
    if (row.isEmpty())
        return;
    const bool incoming = row.value(QStringLiteral("incoming")).toBool();
    if (automatic && (!incoming || row.value(QStringLiteral("height")).toLongLong() < 0))
        return;

    // From here until finish or failed the wallet counts as busy, which keeps a registration, an
    // upload or a second opening from starting between the asynchronous steps.
    busyFlag = true;
    Q_EMIT changed();
    const auto failed = [this, automatic]() {
        if (automatic) {
            busyFlag = false;
            Q_EMIT changed();
            return;
        }
        fail(trStatus("K platbě není dostupná ověřená příloha. Doručení může ještě probíhat."));
    };

    const QJsonObject cached = zarn_inbox::readVoiceJson(
        journalPath(bookDirectory, incoming ? zarn_inbox::inboxFolder : zarn_inbox::sentFolder, id));
    // The file name alone is not enough: the record must name this payment and this address.
    // Otherwise an incoming attachment is fetched anew, while an outgoing one has no other source
    // and fails.
    if (!cached.isEmpty() && cached.value(QLatin1String("id")).toString() == id
        && cached.value(QLatin1String("owner")).toString() == address) {
        // The journal file gives no shortcut past the checks. An incoming record from disk is
        // proved and decrypted again, just like one from the service.
        openVoiceRecord(id, cached, incoming, automatic, failed);
        return;
    }
    if (!incoming) {
        failed();
        return;
    }
    const QString owner = address;
    const QString timestamp = QString::number(now());
    const QString nonce = zarn_inbox::nonce();
    // The signed line includes the transaction id, so the signature asks for this one attachment,
    // unlike the index line, which names just the address.
    voiceSign(
        zarn_inbox::inboxMessage(owner, id, timestamp, nonce),
        [=, this](const QString &signature) {
            voiceRequest(
                {
                    { QStringLiteral("action"), QStringLiteral("inbox") },
                    { QStringLiteral("address"), owner },
                    { QStringLiteral("id"), id },
                    { QStringLiteral("timestamp"), timestamp },
                    { QStringLiteral("nonce"), nonce },
                    { QStringLiteral("signature"), signature },
                },
                [=, this](const QJsonObject &reply) { openVoiceRecord(id, reply, true, automatic, failed); },
                failed);
        },
        failed);
}

// Decides whether a record, cached or just fetched, goes on to decryption. The size test for its
// format costs no wallet call and comes first. An incoming record must then prove that the payment
// reached this address. The sender's own copy has no proof, as saveAcceptedVoice stores none with
// it, and skips that step.
void NativeWallet::openVoiceRecord(
    const QString &id, const QJsonObject &record, bool incoming, bool automatic, std::function<void()> onFail)
{
    const QString format = record.value(QLatin1String("format")).toString();
    const QByteArray sealed = QByteArray::fromBase64(record.value(QLatin1String("ciphertext")).toString().toLatin1());
    if (!zarn_inbox::sealedSizeAllowed(format, sealed.size())) {
        onFail();
        return;
    }
    if (!incoming) {
        decryptVoiceRecord(id, record, false, automatic, onFail);
        return;
    }
    const QString proof = record.value(QLatin1String("proof")).toString();
    if (!zarn_inbox::acceptedProof(proof)) {
        onFail();
        return;
    }
    // The proof message binds the digest of these sealed bytes and their
    // format: a proof made for another attachment vouches for nothing here.
    call(
        QStringLiteral("check_tx_proof"),
        {
            { QStringLiteral("txid"), id },
            { QStringLiteral("address"), address },
            { QStringLiteral("message"), zarn_inbox::proofMessage(address, id, zarn_inbox::hash(sealed), format) },
            { QStringLiteral("signature"), proof },
        },
        [=, this](const QJsonObject &result) {
            if (!zarn_inbox::paymentProven(result)) {
                onFail();
                return;
            }
            decryptVoiceRecord(id, record, true, automatic, onFail);
        },
        onFail);
}

// The last stage, in a deliberate order: open the box, decode, save, and then announce. A record
// that does not open or decode is therefore not cached, and an incoming attachment is not shown
// before its file is on disk.
void NativeWallet::decryptVoiceRecord(
    const QString &id, const QJsonObject &record, bool incoming, bool automatic, std::function<void()> onFail)
{
    const QString format = record.value(QLatin1String("format")).toString();
    const QByteArray sealed = QByteArray::fromBase64(record.value(QLatin1String("ciphertext")).toString().toLatin1());
    voiceKey(
        [=, this](QByteArray seed) {
            std::optional<zarn_inbox::KeyPair> keys = zarn_inbox::keyPair(seed);
            std::optional<QByteArray> plaintext;
            // A sealed box opens with both halves of the recipient's pair; one sealed to another
            // key gives no plaintext and fails below.
            if (keys)
                plaintext = zarn_inbox::open(sealed, *keys);
            if (!plaintext) {
                onFail();
                return;
            }
            zarn_attachment::Decoded decoded = zarn_attachment::decode(*plaintext, format);
            zarn_inbox::wipe(*plaintext);
            if (!decoded.ok) {
                onFail();
                return;
            }
            if (incoming) {
                // Keeps the sealed bytes and the proof, never the decrypted content, so a later
                // opening can repeat both checks. The id and owner come from the wallet, not from
                // the reply, and are what playPaymentVoice compares.
                const QJsonObject cache {
                    { QStringLiteral("ciphertext"), record.value(QLatin1String("ciphertext")) },
                    { QStringLiteral("format"), format },
                    { QStringLiteral("id"), id },
                    { QStringLiteral("owner"), address },
                    { QStringLiteral("proof"), record.value(QLatin1String("proof")) },
                };
                if (!bookDirectory.mkpath(zarn_inbox::inboxFolder)
                    || !zarn_inbox::writeVoiceJson(journalPath(bookDirectory, zarn_inbox::inboxFolder, id), cache)) {
                    zarn_inbox::wipe(decoded.audio);
                    onFail();
                    return;
                }
                // The mark is written for attachments opened by hand too, so maybeAutoVoice does
                // not play them again later.
                const bool marked = bookDirectory.mkpath(zarn_inbox::playedFolder)
                    && zarn_inbox::writeVoiceJson(journalPath(bookDirectory, zarn_inbox::playedFolder, id),
                        QJsonObject { { QStringLiteral("id"), id } });
                // Without a mark, automatic playback gives up rather than risk repeating itself.
                // What the user asked for goes on, since the attachment itself is saved.
                if (!marked && automatic) {
                    zarn_inbox::wipe(decoded.audio);
                    onFail();
                    return;
                }
            }
            // Marks the row at once instead of waiting for the next updateVoiceIds.
            voiceIdSet.insert(id);
            finish(decoded.text.isEmpty() ? trStatus("Přehrávám ověřený zvuk k platbě.")
                                          : trStatus("Zpráva k platbě byla ověřena a dešifrována."));
            // Both fields remember the text now shown, so that setAudioBusy and
            // clearAttachmentStatus can later tell it from a newer one. playbackStatus stays empty
            // when there is a message, so the end of the sound does not take down the message's
            // status.
            attachmentStatus = status;
            playbackStatus = decoded.text.isEmpty() && !decoded.audio.isEmpty() ? status : StatusText();
            if (!decoded.text.isEmpty())
                Q_EMIT paymentMessageReceived(id, decoded.text);
            if (!decoded.audio.isEmpty())
                Q_EMIT voiceReceived(decoded.audio, decoded.format);
            zarn_inbox::wipe(decoded.audio);
        },
        onFail);
}

// Starts at most one attachment per call, and the others wait for later cycles, because
// playPaymentVoice goes on asynchronously after it returns. A pending payment or an application in
// the background holds playback off.
void NativeWallet::maybeAutoVoice()
{
    if (!autoVoice || audioBusy || busyFlag || genesisSigning || !syncReady() || !pendingPayment.isEmpty()
        || !applicationActive())
        return;
    const qint64 baseline = voiceBaseline();
    // Only a payment with a verified attachment plays.
    if (baseline <= 0 || voiceIdSet.isEmpty())
        return;
    // The history is newest first: from the end, the oldest payment comes first.
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        const QVariantMap row = it->toMap();
        const QString id = row.value(QStringLiteral("id")).toString();
        if (!row.value(QStringLiteral("incoming")).toBool()
            || row.value(QStringLiteral("height")).toLongLong() < baseline || !voiceIdSet.contains(id)
            || autoVoiceTried.contains(id)
            || QFileInfo::exists(journalPath(bookDirectory, zarn_inbox::playedFolder, id)))
            continue;
        // Noted before the attempt, not after a success, so an attachment that fails does not come
        // first again and block the newer ones. Opening it by hand does not look at this set.
        autoVoiceTried.insert(id);
        playPaymentVoice(id, true);
        return;
    }
}

// Beyond storing the flag, this acts on the change from busy to idle alone: the playback text goes
// once the sound has ended. A text that replaced it, or one shown while the wallet is busy, stays.
void NativeWallet::setAudioBusy(bool busy)
{
    const bool ended = audioBusy && !busy;
    audioBusy = busy;
    if (!ended || playbackStatus.isEmpty())
        return;
    // Compared before playbackStatus is cleared, or the match would be lost.
    const bool current = !busyFlag && status == playbackStatus;
    playbackStatus.clear();
    if (current) {
        status.clear();
        Q_EMIT changed();
    }
}

// Forgets both remembered texts in any case, so a later end of playback finds nothing to clear.
// The shown status goes when it is still the attachment's own and the wallet is idle.
void NativeWallet::clearAttachmentStatus()
{
    // Without the isEmpty test an empty status would equal an empty attachmentStatus and cause a
    // needless refresh.
    const bool current = !busyFlag && !attachmentStatus.isEmpty() && status == attachmentStatus;
    attachmentStatus.clear();
    playbackStatus.clear();
    if (current) {
        status.clear();
        Q_EMIT changed();
    }
}
