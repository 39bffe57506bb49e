#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// HTTP Digest authentication (RFC 7616, qop "auth") as the wallet RPC child
// asks for it: pure rules for choosing its challenge and answering it.
namespace zarn_digest {

struct Challenge
{
    QByteArray realm;
    QByteArray nonce;
    QByteArray opaque; // empty when the challenge has none
    bool session = false; // algorithm MD5-sess rather than MD5
};

// The challenge to answer among the WWW-Authenticate values of a 401: the
// first Digest challenge that offers qop "auth" with algorithm MD5 (or none
// named), else the first such one with MD5-sess. A challenge whose realm,
// nonce or opaque holds a control byte other than a tab does not qualify.
// None when no challenge qualifies.
std::optional<Challenge> choose(const QList<QByteArray> &headerValues);

// The value of the Authorization header for one request. `count` is the
// nonce count, `cnonce` the client's random nonce (hex or other token text).
// Empty when any text to be written into it holds a control byte other than
// a tab, so that nothing can end the header line early.
QByteArray authorization(const Challenge &challenge,
    const QByteArray &method,
    const QByteArray &uri,
    const QString &user,
    const QString &password,
    quint32 count,
    const QByteArray &cnonce);

} // namespace zarn_digest
