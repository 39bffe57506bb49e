/*
 * Keeps one test-network key in a password-encrypted file and shows the balance and history of an
 * address. Creating and unlocking both derive a file key from the password, seal or open the seed
 * with it, and keep nothing but the address once they return. Fetching and the built-in sample
 * both begin with cancel, which empties the view and the error, and then finish in accept or fail,
 * so at most one of the two is filled. The reply pointer names the current request: handlers of a
 * replaced request see a different pointer and change nothing.
 */
#include "devwallet.h"

#include "common/languagenotice.h"
#include "common/secrets.h"
#include "devnetview.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSaveFile>

#include <array>
#include <cmath>
#include <sodium.h>

namespace {

constexpr qint64 maxKeyFileSize = 2048;
// Both limits count the UTF-16 units of the QString; the UTF-8 form that is hashed can be longer.
constexpr qsizetype minPasswordLength = 12;
constexpr qsizetype maxPasswordLength = 256;
constexpr qsizetype saltSize = crypto_pwhash_SALTBYTES;
constexpr qsizetype nonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype sealedSize = zarn_devnet::seedSize + crypto_secretbox_MACBYTES;
// Argon2id: 2 passes over 64 MiB.
constexpr unsigned long long argonPasses = 2;
// Neither Argon2id setting is written to the key file, so changing one makes existing files
// impossible to open.
constexpr size_t argonMemory = 67108864;
// These sizes are part of the key file format: unlock accepts the three fields at exactly these
// lengths.
static_assert(saltSize == 16 && nonceSize == 24 && sealedSize == 48);

const QString demoResource = QStringLiteral(":/qt/qml/ZarnWallet/assets/payment-demo.json");

// 32 bytes wiped when they go out of scope: the seed and the file key.
template <size_t N> struct Secret
{
    std::array<unsigned char, N> bytes {};
    Secret() = default;
    // Copying is forbidden so that a secret never lives in a second buffer.
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    ~Secret() { sodium_memzero(bytes.data(), bytes.size()); }
    unsigned char *data() { return bytes.data(); }
    // The view points into this object and must not outlive it.
    QByteArrayView view() const { return QByteArrayView(reinterpret_cast<const char *>(bytes.data()), N); }
};
using Secret32 = Secret<32>;

// The same password and salt give the same key, which is how unlock arrives at the key createKey
// sealed with. The minimum length is enforced at creation only; here a short password simply
// yields a key that opens nothing. The call is slow by design and blocks its caller.
bool derive(const QString &password, const QByteArray &salt, Secret32 &key)
{
    if (sodium_init() < 0 || password.size() > maxPasswordLength || salt.size() != saltSize)
        return false;
    QByteArray utf8 = password.toUtf8();
    const int result = crypto_pwhash(key.data(),
        key.bytes.size(),
        utf8.constData(),
        static_cast<unsigned long long>(utf8.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()),
        argonPasses,
        argonMemory,
        crypto_pwhash_ALG_ARGON2ID13);
    // The UTF-8 copy is wiped whether or not the derivation succeeded; the caller's QString is
    // left as it is.
    zarn_secrets::wipe(utf8);
    return result == 0;
}

// Standard padded Base64 of exactly size bytes under key; empty otherwise.
QByteArray bytesFrom(const QJsonObject &object, const char *key, qint64 size)
{
    const QByteArray text = object.value(QLatin1StringView(key)).toString().toLatin1();
    // 16, 24 and 48 bytes take 24, 32 and 64 characters. The length alone does not settle the
    // size, since 17 and 18 bytes also take 24 characters, so the decoded size is compared as
    // well.
    if (text.size() != 4 * ((size + 2) / 3))
        return {};
    // Without this option, characters outside the alphabet would be skipped silently.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(size));
    return bytes;
}

} // namespace

DevWallet::DevWallet(const QString &keyPath, QObject *parent) : QObject(parent), keyPath(keyPath)
{
    // Requests go straight to the entered host, whatever proxy the system or the application has
    // set.
    network.setProxy(QNetworkProxy::NoProxy);
    // The error is stored as source text and translated on reading, so this signal makes bindings
    // fetch it in the new language.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &DevWallet::viewChanged);
}

DevWallet::~DevWallet()
{
    // Aborting here runs the finished handler while the members it uses still exist.
    cancel();
}

bool DevWallet::hasKey() const
{
    // Tells only that the file exists; whether it is well formed is found out by unlock.
    return QFileInfo::exists(keyPath);
}

QString DevWallet::chainId()
{
    return QString::fromLatin1(zarn_devnet::chainId);
}

bool DevWallet::validAddress(const QString &text)
{
    return zarn_devnet::validAddress(text);
}

// keyAddress changes only after the file is committed, so any failure leaves the object as it was.
QString DevWallet::createKey(const QString &password)
{
    if (password.size() < minPasswordLength || password.size() > maxPasswordLength)
        return tr("Zvol heslo dlouhé 12 až 256 znaků.");
    // The folder must exist before the lock file can be placed beside the key.
    if (sodium_init() < 0 || !QDir().mkpath(QFileInfo(keyPath).absolutePath()))
        return tr("Úložiště klíče není dostupné.");
    // Two running instances must not both make a key.
    QLockFile lock(keyPath + QStringLiteral(".lock"));
    // Does not wait for another instance. The existence test follows the locking, so a key that
    // another instance has just finished is noticed and never overwritten.
    if (!lock.tryLock(0) || QFileInfo::exists(keyPath))
        return tr("Klíč už existuje nebo se právě vytváří.");

    Secret32 seed;
    randombytes_buf(seed.data(), seed.bytes.size());
    // The address is derived before sealing because it is stored in the clear, where unlock
    // compares it with the opened seed.
    const QString newAddress = zarn_devnet::seedAddress(seed.view());
    const QByteArray salt = randomBytes(saltSize);
    const QByteArray nonce = randomBytes(nonceSize);
    Secret32 fileKey;
    if (newAddress.isEmpty() || !derive(password, salt, fileKey))
        return tr("Vytvoření klíče selhalo.");
    // Room for the 32 seed bytes and the 16-byte authentication tag.
    QByteArray sealed(sealedSize, Qt::Uninitialized);
    if (crypto_secretbox_easy(reinterpret_cast<unsigned char *>(sealed.data()),
            seed.data(),
            seed.bytes.size(),
            reinterpret_cast<const unsigned char *>(nonce.constData()),
            fileKey.data())
        != 0)
        return tr("Šifrování klíče selhalo.");

    const QJsonObject content {
        { QStringLiteral("address"), newAddress },
        { QStringLiteral("chain_id"), chainId() },
        { QStringLiteral("encrypted"), QString::fromLatin1(sealed.toBase64()) },
        { QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64()) },
        { QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()) },
        { QStringLiteral("version"), 1 },
    };
    const QByteArray json = QJsonDocument(content).toJson(QJsonDocument::Compact);
    // The data goes to a temporary file whose permissions are narrowed before anything is written.
    // Until commit succeeds, no file appears under the key's name.
    QSaveFile file(keyPath);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(json) != json.size() || !file.commit())
        return tr("Zašifrovaný klíč se nepodařilo uložit.");

    keyAddress = newAddress;
    Q_EMIT identityChanged();
    return {};
}

QString DevWallet::unlock(const QString &password)
{
    QFile file(keyPath);
    if (!file.open(QIODevice::ReadOnly))
        return tr("Soubor klíče není dostupný.");
    // Asking for one byte over the limit reveals a larger file without loading it; exactly 2048
    // bytes still pass.
    const QByteArray content = file.read(maxKeyFileSize + 1);
    if (content.size() > maxKeyFileSize)
        return tr("Soubor klíče není dostupný.");

    // Content that is not a JSON object turns into an empty object, whose version then reads as -1
    // and is refused.
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    const QString storedAddress = object.value(u"address").toString();
    const QByteArray salt = bytesFrom(object, "salt", saltSize);
    const QByteArray nonce = bytesFrom(object, "nonce", nonceSize);
    const QByteArray sealed = bytesFrom(object, "encrypted", sealedSize);
    if (object.value(u"version").toInteger(-1) != 1 || object.value(u"chain_id").toString() != chainId()
        || !validAddress(storedAddress) || salt.isEmpty() || nonce.isEmpty() || sealed.isEmpty())
        return tr("Soubor klíče je poškozený nebo patří jiné síti.");

    Secret32 fileKey;
    Secret32 seed;
    // The order matters: derive fills fileKey, opening fills seed, and only then can the address
    // be computed. A wrong password fails at the authentication tag. The address lies outside the
    // encrypted part, so comparing it is what ties it to the seed.
    if (!derive(password, salt, fileKey)
        || crypto_secretbox_open_easy(seed.data(),
               reinterpret_cast<const unsigned char *>(sealed.constData()),
               static_cast<unsigned long long>(sealed.size()),
               reinterpret_cast<const unsigned char *>(nonce.constData()),
               fileKey.data())
            != 0
        || zarn_devnet::seedAddress(seed.view()) != storedAddress)
        return tr("Nesprávné heslo nebo poškozený klíč.");

    keyAddress = storedAddress;
    Q_EMIT identityChanged();
    return {};
}

void DevWallet::copyAddress()
{
    // The clipboard belongs to QGuiApplication, so a program with only a core application does
    // nothing here.
    if (keyAddress.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(keyAddress, QClipboard::Clipboard);
}

// Drops the running request and every result without emitting a signal; announcing the change is
// left to the caller.
void DevWallet::cancel()
{
    if (QNetworkReply *running = reply) {
        // Cleared first, so that the reply's finished handler ignores it.
        reply = nullptr;
        // abort emits finished at once, inside this call, and that handler also schedules the
        // reply for deletion.
        running->abort();
    }
    buffer.clear();
    shown.clear();
    errorText.clear();
}

// Leaves the reply pointer alone. Callers have already cleared it, so busy reads false when
// viewChanged arrives.
void DevWallet::fail(const StatusText &text)
{
    shown.clear();
    errorText = text;
    Q_EMIT viewChanged();
}

// On failure nothing is changed or announced, and the caller picks the error. On success errorText
// is not touched, so it must have been cleared by an earlier cancel.
bool DevWallet::accept(const QByteArray &body, const QString &watch, bool demo)
{
    std::optional<QVariantMap> parsed = zarn_devnet::parseView(body, watch);
    if (!parsed)
        return false;
    QVariantList rows = parsed->value(QStringLiteral("history")).toList();
    for (QVariant &row : rows) {
        QVariantMap map = row.toMap();
        const QByteArray label = map.value(QStringLiteral("label")).toString().toUtf8();
        // The lookup uses the Czech text as its key, so the context and the wording must match
        // those marked in parseView.
        map.insert(QStringLiteral("label"), QCoreApplication::translate("DevWallet", label.constData()));
        row = map;
    }
    parsed->insert(QStringLiteral("history"), rows);
    // Replaces the false that parseView puts in by default.
    parsed->insert(QStringLiteral("demo"), demo);
    shown = *parsed;
    Q_EMIT viewChanged();
    return true;
}

void DevWallet::refresh(const QString &endpoint, const QString &watchAddress)
{
    cancel();
    QString target = watchAddress.trimmed();
    if (target.isEmpty())
        target = keyAddress;
    // A valid address consists of lowercase letters and digits only, so it can be put into the URL
    // path without escaping.
    if (!validAddress(target)) {
        fail(trStatus("Vytvoř, odemkni nebo zadej platnou testovací adresu ZARN."));
        return;
    }
    QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    const QString host = url.host();
    const bool secure = url.scheme() == u"https";
    // The comparison is with the literal addresses, so "localhost" is refused. QUrl gives an IPv6
    // host without its brackets.
    const bool loopback = url.scheme() == u"http" && (host == u"127.0.0.1" || host == u"::1");
    // port() is -1 when none is written, which passes, while an explicit 0 does not. A path other
    // than "/" is refused because the path is replaced below.
    if (!url.isValid() || host.isEmpty() || !(secure || loopback) || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || url.port() == 0 || !(url.path().isEmpty() || url.path() == u"/")) {
        fail(trStatus("Použij adresu HTTPS nebo místní HTTP na 127.0.0.1 bez další cesty."));
        return;
    }
    url.setPath(QStringLiteral("/v1/devnet/wallet/") + target);

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // A timeout aborts the transfer, which then ends in the error branch of the finished handler.
    request.setTransferTimeout(requestTimeoutMs);
    // Redirects are not followed, so the endpoint rules above hold for the host that answers; a
    // 3xx status ends as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *sent = network.get(request);
    reply = sent;
    // Bounds what Qt holds unread, with one byte to spare so that an oversized reply can still be
    // recognised.
    sent->setReadBufferSize(maxReplySize + 1);
    connect(sent, &QNetworkReply::readyRead, this, [this, sent] {
        if (sent != reply)
            return;
        if (buffer.size() + sent->bytesAvailable() > maxReplySize) {
            // cancel must come first: it stops the transfer and clears the error, which fail then
            // sets.
            cancel();
            fail(trStatus("Odpověď uzlu je příliš velká."));
            return;
        }
        buffer.append(sent->readAll());
    });
    // target is captured by value, so the reply is checked against the address asked for even if
    // another key is unlocked meanwhile.
    connect(sent, &QNetworkReply::finished, this, [this, sent, target] {
        // Placed before the early return so that replaced replies are freed too.
        sent->deleteLater();
        if (sent != reply)
            return;
        // Cleared before accept or fail emits viewChanged, so busy is already false for whoever
        // reads it then.
        reply = nullptr;
        const int status = sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (sent->error() == QNetworkReply::NoError && status == 200) {
            // Bytes may have arrived since the last readyRead, so the limit is checked again on
            // the sum.
            const QByteArray rest = sent->readAll();
            bool accepted = false;
            if (buffer.size() + rest.size() <= maxReplySize) {
                const QByteArray body = buffer + rest;
                buffer.clear();
                accepted = accept(body, target, false);
            }
            if (accepted)
                return;
            buffer.clear();
            fail(trStatus("Odpověď neodpovídá testovací síti nebo sledované adrese."));
            return;
        }
        buffer.clear();
        fail(trStatus("Uzel neodpověděl platně. Zkontroluj připojení a adresu uzlu."));
    });
    // Announces both the emptied view and the busy state.
    Q_EMIT viewChanged();
}

void DevWallet::demo()
{
    cancel();
    QFile sample(demoResource);
    // The sample passes the same checks as a node's reply; the empty watch address lets it carry
    // any valid test address.
    if (!sample.open(QIODevice::ReadOnly) || !accept(sample.readAll(), QString(), true))
        fail(trStatus("Snímek testovacího účtu je nedostupný."));
}
