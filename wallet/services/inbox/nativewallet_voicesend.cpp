// Sending an attachment with a payment: sealing it to the recipient's
// registered inbox key (and to the sender's own key) before the transfer is
// prepared, journaling it once the node accepted the payment, and
// delivering it with a transaction proof, with retries and back-off.
//
// The attachment is never dropped while its payment counts as sent: it rides
// in the relay journal until saveAcceptedVoice wrote the outbox file, and the
// outbox file goes only after the inbox service took the upload.
#include "nativewallet.h"
#include "services/inbox/attachment.h"
#include "services/inbox/inboxprotocol.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

namespace {

// The formats uploadAcceptedVoice lets out. A new format of the encoder has to be added here as
// well, or its attachments would be journaled with the payment and then refused at each delivery.
const QStringList attachmentFormats {
    QStringLiteral("payment-v1"), QStringLiteral("ogg"), QStringLiteral("m4a"), QStringLiteral("mp3")
};

// The "*.json" regular files of a journal folder, oldest first; symbolic
// links are left out.
QFileInfoList journalFiles(const QDir &folder)
{
    QFileInfoList files;
    for (const QFileInfo &info :
        folder.entryInfoList({ QStringLiteral("*.json") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (info.isFile() && !info.isSymLink())
            files.append(info);
    }
    // retryVoice takes the first entry, so the attachment waiting longest goes first. Files with
    // the same time keep the order of the listing.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    return files;
}

} // namespace

// Each step that can refuse the attachment comes before prepareTransfer, so a refusal here leaves
// no payment prepared. The three addresses have separate uses: the inbox key is looked up for
// recipient, the amount goes to destination, and historyRecipient is just recorded in the
// metadata.
void NativeWallet::attachVoice(const QString &destination,
    const QString &historyRecipient,
    const QString &recipient,
    qint64 atoms,
    const QString &variableSymbol,
    const QJsonObject &options)
{
    const StatusText recipientText
        = trStatus("Příjemce zatím nemá ověřený příjem příloh nebo služba neodpovídá. Otevření nové peněženky příjem "
             "zapne automaticky. Platbu lze připravit znovu po obnovení služby nebo bez přílohy.");
    if (recipient == address) {
        fail(trStatus("Pro zprávu nebo zvuk k platbě zvol jinou peněženku než tuto."));
        return;
    }
    const zarn_attachment::Encoded encoded = zarn_attachment::encode(options);
    if (!encoded.ok) {
        fail(trStatus("Zpráva nebo nahrávka není platná. Zpráva může mít nejvýše 4096 bajtů v UTF-8."));
        return;
    }
    // Taken from the options now and kept in the metadata, because the sealed bytes no longer tell
    // whether they hold a text, a sound or both.
    const bool hasMessage = !options.value(QLatin1String("text")).toString().isEmpty();
    const bool hasAudio = options.contains(QLatin1String("data"));

    const auto refuse = [this, recipientText]() { fail(recipientText); };
    voiceRequest(
        { { QStringLiteral("action"), QStringLiteral("key") }, { QStringLiteral("address"), recipient } },
        [=, this](const QJsonObject &reply) {
            // The envelope format needs the service to name it in "formats"; a missing list reads
            // as an empty array and refuses it too. Other formats go on without this test.
            if (encoded.format == zarn_attachment::EnvelopeFormat
                && !reply.value(QLatin1String("formats")).toArray().contains(zarn_attachment::EnvelopeFormat)) {
                fail(trStatus("Služba zatím nepodporuje zprávy k platbám. Platba nebyla připravena; zkus to po "
                        "aktualizaci služby."));
                return;
            }
            const QString key = reply.value(QLatin1String("key")).toString();
            const QString signature = reply.value(QLatin1String("signature")).toString();
            // Shape tests before the wallet call: an absent field reads as an empty string and is
            // refused here.
            if (!zarn_inbox::hex64(key) || !zarn_inbox::acceptedSignature(signature)) {
                refuse();
                return;
            }
            // Only a key that the recipient's own spend key signed is used.
            call(
                QStringLiteral("verify"),
                {
                    { QStringLiteral("data"), zarn_inbox::keyMessage(recipient, key) },
                    { QStringLiteral("address"), recipient },
                    { QStringLiteral("signature"), signature },
                },
                [=, this](const QJsonObject &verified) {
                    if (!zarn_inbox::keyVerified(verified)) {
                        refuse();
                        return;
                    }
                    // The key passed hex64, so fromHex gives exactly 32 bytes, the length of an
                    // X25519 public key.
                    const std::optional<QByteArray> sealed
                        = zarn_inbox::seal(encoded.payload, QByteArray::fromHex(key.toLatin1()));
                    if (!sealed) {
                        refuse();
                        return;
                    }
                    // These fields become the outbox record, and uploadAcceptedVoice reads them
                    // back by the same names. The transaction id does not exist yet;
                    // saveAcceptedVoice adds it.
                    const QJsonObject voice {
                        { QStringLiteral("to"), recipient },
                        { QStringLiteral("format"), encoded.format },
                        { QStringLiteral("key"), key },
                        { QStringLiteral("ciphertext"), QString::fromLatin1(sealed->toBase64()) },
                    };
                    voiceKey(
                        [=, this](QByteArray seed) {
                            std::optional<zarn_inbox::KeyPair> own = zarn_inbox::keyPair(seed);
                            if (!own) {
                                refuse();
                                return;
                            }
                            zarn_inbox::wipe(own->secretKey);
                            // The sender cannot open a box sealed to the recipient, so the same
                            // payload is sealed again to the wallet's own key. That is the copy
                            // playPaymentVoice opens for an outgoing row.
                            const std::optional<QByteArray> ownSealed
                                = zarn_inbox::seal(encoded.payload, own->publicKey);
                            if (!ownSealed) {
                                refuse();
                                return;
                            }
                            // saveAcceptedVoice looks for "voice" and "voiceLocal" in
                            // pendingPayment, so these names must stay the same in both places.
                            const QJsonObject meta {
                                { QStringLiteral("recipient"), historyRecipient },
                                { QStringLiteral("variableSymbol"), variableSymbol },
                                { QStringLiteral("voice"), voice },
                                { QStringLiteral("voiceLocal"),
                                    QJsonObject {
                                        { QStringLiteral("format"), encoded.format },
                                        { QStringLiteral("ciphertext"), QString::fromLatin1(ownSealed->toBase64()) },
                                    } },
                                { QStringLiteral("hasMessage"), hasMessage },
                                { QStringLiteral("hasAudio"), hasAudio },
                            };
                            const QJsonArray destinations { QJsonObject {
                                { QStringLiteral("address"), destination }, { QStringLiteral("amount"), atoms } } };
                            prepareTransfer(destinations, atoms, meta);
                        },
                        refuse);
                },
                refuse);
        },
        refuse);
}

// True means that the files are written or that the payment has no attachment; after false, the
// relay journal is still needed. The sender's copy comes first and the outbox file last, so an
// outbox file written here implies the copy was saved. Names depend on the transaction id alone,
// so calling this again after a partial failure overwrites the same files.
bool NativeWallet::saveAcceptedVoice() const
{
    const QJsonValue voiceValue = pendingPayment.value(QLatin1String("voice"));
    if (!voiceValue.isObject())
        return true;
    const QString id = pendingPayment.value(QLatin1String("id")).toString();
    // The id becomes a file name, and hex64 rules out an empty one as well as slashes and dots.
    if (!zarn_inbox::hex64(id))
        return false;
    const QString fileName = id + QStringLiteral(".json");
    if (!bookDirectory.mkpath(zarn_inbox::outboxFolder))
        return false;
    const QJsonValue localValue = pendingPayment.value(QLatin1String("voiceLocal"));
    if (localValue.isObject()) {
        QJsonObject local = localValue.toObject();
        // playPaymentVoice uses a voice-sent file when these two fields match the row and the open
        // wallet.
        local.insert(QStringLiteral("id"), id);
        local.insert(QStringLiteral("owner"), address);
        if (!bookDirectory.mkpath(zarn_inbox::sentFolder)
            || !zarn_inbox::writeVoiceJson(
                bookDirectory.filePath(zarn_inbox::sentFolder + QLatin1Char('/') + fileName), local))
            return false;
    }
    QJsonObject voice = voiceValue.toObject();
    // The id is repeated inside the record because retryVoice compares it with the file name
    // before it delivers anything.
    voice.insert(QStringLiteral("id"), id);
    return zarn_inbox::writeVoiceJson(
        bookDirectory.filePath(zarn_inbox::outboxFolder + QLatin1Char('/') + fileName), voice);
}

// Delivers one outbox record in four steps: a transaction proof, a signature over the upload line,
// the upload, and the removal of the file. A failure at any of them leaves the outbox file for
// another try and sets the time of that try.
void NativeWallet::uploadAcceptedVoice(const QJsonObject &record)
{
    const QString id = record.value(QLatin1String("id")).toString();
    const QString to = record.value(QLatin1String("to")).toString();
    const QString format = record.value(QLatin1String("format")).toString();
    const QString key = record.value(QLatin1String("key")).toString();
    const QByteArray sealed = QByteArray::fromBase64(record.value(QLatin1String("ciphertext")).toString().toLatin1());
    if (!isOpen() || busyFlag || genesisSigning)
        return;

    const auto failed = [this]() {
        // The count rises to 5 and stays there, so from the fifth failure in a row the delay no
        // longer changes.
        voiceFailures = qMin(voiceFailures + 1, zarn_inbox::failureCap);
        nextVoiceRetry = now() + zarn_inbox::retryDelay(voiceFailures);
        fail(trStatus("Platba byla odeslána. Příloha je bezpečně uložená a její doručení se zopakuje automaticky."));
    };
    // The record comes back from a file, so its fields are tested again before they go into wallet
    // calls and a file path.
    if (!zarn_inbox::hex64(id) || !zarn_inbox::hex64(key) || to.size() != 95 || !attachmentFormats.contains(format)
        || !zarn_inbox::sealedSizeAllowed(format, sealed.size())) {
        failed();
        return;
    }

    busyFlag = true;
    status = trStatus("Doručuji šifrovanou přílohu k platbě…");
    Q_EMIT changed();
    // Taken over the sealed bytes, not their base64 text. The recipient's openVoiceRecord hashes
    // the same bytes and rebuilds the same proof message; any difference would make the proof fail
    // there.
    const QString digest = zarn_inbox::hash(sealed);
    call(
        QStringLiteral("get_tx_proof"),
        {
            { QStringLiteral("txid"), id },
            { QStringLiteral("address"), to },
            { QStringLiteral("message"), zarn_inbox::proofMessage(to, id, digest, format) },
        },
        [=, this](const QJsonObject &result) {
            const QString proof = result.value(QLatin1String("signature")).toString();
            if (!zarn_inbox::acceptedProof(proof)) {
                failed();
                return;
            }
            const QString from = address;
            voiceSign(
                zarn_inbox::uploadMessage(from, to, id, digest, key, format, proof),
                [=, this](const QString &signature) {
                    // The journaled record goes out as it is, with four fields added, so the
                    // service receives the same recipient, key and format that the signed line was
                    // built from.
                    QJsonObject request = record;
                    request.insert(QStringLiteral("action"), QStringLiteral("upload"));
                    request.insert(QStringLiteral("from"), from);
                    request.insert(QStringLiteral("proof"), proof);
                    request.insert(QStringLiteral("signature"), signature);
                    voiceRequest(
                        request,
                        [=, this](const QJsonObject &) {
                            const QString path = bookDirectory.filePath(
                                zarn_inbox::outboxFolder + QLatin1Char('/') + id + QStringLiteral(".json"));
                            // remove() is also false for a file that is already gone, which is
                            // fine. One that is still there would be found and sent again by
                            // retryVoice, so the delivery counts as failed.
                            if (!QFile::remove(path) && QFileInfo::exists(path)) {
                                failed();
                                return;
                            }
                            voiceFailures = 0;
                            // Replaces the longer guard so that the next waiting attachment
                            // follows soon: a retry begun at 1000 put the next at 1060, but a
                            // delivery at 1003 brings it forward to 1018.
                            nextVoiceRetry = now() + zarn_inbox::retryAfterDelivery;
                            finish(trStatus("Platba byla odeslána a její příloha doručena do schránky příjemce."));
                            refresh();
                        },
                        failed);
                },
                failed);
        },
        failed);
}

// Handles one attachment per call, the oldest. A file that cannot be read or does not match its
// name ends with a text and stays in place.
void NativeWallet::retryVoice()
{
    if (!isOpen() || busyFlag || genesisSigning)
        return;
    const QFileInfoList files = journalFiles(QDir(bookDirectory.filePath(zarn_inbox::outboxFolder)));
    if (files.isEmpty()) {
        finish(trStatus("Žádné zprávy ani zvukové přílohy nečekají na doručení."));
        return;
    }
    QFile file(files.first().filePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > zarn_inbox::journalLimit) {
        fail(trStatus("Rozpracovanou přílohu nelze načíst."));
        return;
    }
    // Broken JSON gives an empty object; its id then yields just ".json", which does not equal the
    // name of a file saved under a transaction id.
    const QJsonObject record = QJsonDocument::fromJson(file.read(zarn_inbox::journalLimit + 1)).object();
    if (record.value(QLatin1String("id")).toString() + QStringLiteral(".json") != files.first().fileName()) {
        fail(trStatus("Rozpracovanou přílohu nelze ověřit."));
        return;
    }
    uploadAcceptedVoice(record);
}

// The automatic way into retryVoice, used by the inbox cycle. It stays back while a payment is
// committed or pending, so a delivery does not get in between the steps of a payment.
void NativeWallet::maybeRetryAttachment()
{
    const qint64 current = now();
    if (!isOpen() || busyFlag || genesisSigning || committed || !pendingPayment.isEmpty() || current < nextVoiceRetry)
        return;
    // Tested here first because retryVoice reports an empty outbox as a status, which should not
    // appear without the user asking.
    if (journalFiles(QDir(bookDirectory.filePath(zarn_inbox::outboxFolder))).isEmpty())
        return;
    // retryVoice can return without setting a new time, for instance on an unreadable file. This
    // guard then keeps the same attempt from coming back in each cycle: after 1000, not before
    // 1060. An upload that ends sets its own time instead.
    nextVoiceRetry = current + zarn_inbox::retryGuard;
    retryVoice();
}
