// The shared machinery of the payment attachments: the inbox transport, the
// spend-key signer and the inbox key seed, and the registration of the
// wallet's inbox key. None of these sets the busy flag or the status except
// the registration; the callers choose their texts and back-off.
#include "common/servicerequest.h"
#include "common/zarnmainnet.h"
#include "nativewallet.h"
#include "services/inbox/inboxprotocol.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <sodium.h>

// Ends in at most one of its callbacks: onReply gets the whole object once acceptedReply takes it,
// and onFailure covers the rest, from a network error to a body without "ok". If the session
// changed or the wallet closed meanwhile, neither runs, so flags the caller set before the request
// are not undone from here.
void NativeWallet::voiceRequest(
    const QJsonObject &body, std::function<void(QJsonObject)> onReply, std::function<void()> onFailure)
{
    QNetworkRequest request(voiceEndpoint.value_or(QUrl(zarn_mainnet::inbox)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect is not followed: its status is not 200, so it fails.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's transfer timeout counts time without progress: arriving bytes restart the 15 seconds,
    // so by itself it sets no bound on the whole exchange.
    request.setTransferTimeout(zarn_inbox::transferTimeoutMs);
    zarn_mainnet::trustExtraCertificates(request);
    QNetworkReply *reply = zarn_services::limitTotalTime(
        voiceNetwork.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)), zarn_inbox::transferTimeoutMs);
    // One byte above the limit is buffered, so an oversized body shows early.
    reply->setReadBufferSize(zarn_inbox::replyLimit + 1);
    // The abort makes the reply finish with an error, so an oversized body reaches onFailure
    // through the handler below.
    connect(reply, &QNetworkReply::readyRead, reply, [reply]() {
        if (reply->bytesAvailable() > zarn_inbox::replyLimit)
            reply->abort();
    });
    // The reply belongs to the session that asked. Without the comparison below, an answer for one
    // wallet could be stored in the book of another opened in the meantime.
    const qint64 token = sessionToken;
    connect(reply,
        &QNetworkReply::finished,
        this,
        [this, reply, token, onReply = std::move(onReply), onFailure = std::move(onFailure)]() {
            reply->deleteLater();
            if (token != sessionToken || !isOpen())
                return;
            // Measured again at the end: 1048576 bytes pass, 1048577 do not. An oversized body is
            // passed on as an error with empty bytes and is not read.
            const bool oversized = reply->bytesAvailable() > zarn_inbox::replyLimit;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const std::optional<QJsonObject> object
                = zarn_inbox::acceptedReply(reply->error() != QNetworkReply::NoError || oversized,
                    status,
                    oversized ? QByteArray() : reply->readAll());
            if (object)
                onReply(*object);
            else
                onFailure();
        });
}

// The signature covers the message exactly as given, so the request that follows must carry the
// same field values the line was built from. A result that acceptedSignature turns down takes the
// same path as a failed call.
void NativeWallet::voiceSign(
    const QString &message, std::function<void(QString)> onSignature, std::function<void()> onFailure)
{
    call(
        QStringLiteral("sign"),
        { { QStringLiteral("data"), message }, { QStringLiteral("signature_type"), QStringLiteral("spend") } },
        [onSignature, onFailure](const QJsonObject &result) {
            const QString signature = result.value(QLatin1String("signature")).toString();
            if (zarn_inbox::acceptedSignature(signature))
                onSignature(signature);
            else
                onFailure();
        },
        [onFailure]() { onFailure(); });
}

// The inbox key is not stored: registration, the sender's own copy and decryption each ask for the
// view key here and derive the seed again. The receiver passes the seed to keyPair.
void NativeWallet::voiceKey(std::function<void(QByteArray)> onSeed, std::function<void()> onFailure)
{
    call(
        QStringLiteral("query_key"),
        { { QStringLiteral("key_type"), QStringLiteral("view_key") } },
        [onSeed, onFailure](const QJsonObject &result) {
            QString key = result.value(QLatin1String("key")).toString();
            std::optional<QByteArray> seed = zarn_inbox::inboxSeed(key);
            // Has to follow inboxSeed, which reads the key. The size counts two-byte QChars, so 64
            // characters take 128 bytes.
            if (!key.isEmpty())
                sodium_memzero(key.data(), size_t(key.size()) * sizeof(QChar));
            if (seed)
                onSeed(*seed);
            else
                onFailure();
        },
        [onFailure]() { onFailure(); });
}

void NativeWallet::registerVoice()
{
    registerPaymentInbox(false);
}

// Chains seed, public key, signed line and "register" request, then records the owner in the
// registration file. That file is what refreshVoiceIndex compares with the address, so until it is
// written the registration comes up again. With quiet set, a failure leaves no text.
void NativeWallet::registerPaymentInbox(bool quiet)
{
    if (!isOpen() || busyFlag || genesisSigning)
        return;
    busyFlag = true;
    // Set before the first step, so a failure anywhere in the chain also waits: an attempt begun
    // at 1000 is not repeated by refreshVoiceIndex before 1300.
    nextVoiceRegistration = now() + zarn_inbox::registrationPause;
    Q_EMIT changed();

    const auto failed = [this, quiet]() {
        if (quiet) {
            busyFlag = false;
            Q_EMIT changed();
            return;
        }
        fail(trStatus("Příjem zpráv a zvuku se zatím nepodařilo zapnout. Peněženka to zkusí znovu automaticky."));
    };
    voiceKey(
        [this, quiet, failed](QByteArray seed) {
            std::optional<zarn_inbox::KeyPair> keys = zarn_inbox::keyPair(seed);
            if (!keys) {
                failed();
                return;
            }
            // Registration needs just the public half, so the secret one goes before the signing
            // and the request.
            zarn_inbox::wipe(keys->secretKey);
            const QString key = QString::fromLatin1(keys->publicKey.toHex());
            // One copy of the address serves the signed line, the request and the file, so the
            // three cannot differ.
            const QString owner = address;
            voiceSign(
                zarn_inbox::keyMessage(owner, key),
                [this, quiet, failed, key, owner](const QString &signature) {
                    voiceRequest(
                        {
                            { QStringLiteral("action"), QStringLiteral("register") },
                            { QStringLiteral("address"), owner },
                            { QStringLiteral("key"), key },
                            { QStringLiteral("signature"), signature },
                        },
                        [this, quiet, failed, key, owner](const QJsonObject &) {
                            const QJsonObject registration {
                                { QStringLiteral("key"), key },
                                { QStringLiteral("owner"), owner },
                                { QStringLiteral("version"), 1 },
                            };
                            // The service has accepted the key by now, but without the file the
                            // wallet would not know it, so a failed save counts as a failed
                            // registration.
                            if (!zarn_inbox::writeVoiceJson(
                                    bookDirectory.filePath(zarn_inbox::registrationFile), registration)) {
                                failed();
                                return;
                            }
                            // Comes before refreshVoiceIndex, which returns at once while busyFlag
                            // is set. The zero below lifts the index pause, so a newly registered
                            // address asks for its index right away.
                            finish(quiet ? StatusText() : trStatus("Příjem zpráv a zvuku je zapnutý pro tuto adresu."));
                            nextVoiceIndex = 0;
                            refreshVoiceIndex();
                        },
                        failed);
                },
                failed);
        },
        failed);
}
