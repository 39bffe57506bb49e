/*
 * Turns the WWW-Authenticate values of a 401 into the Authorization value that answers it. The
 * values are split into named parameters, one usable challenge is picked, and its fields go with
 * the user's credentials through a chain of MD5 hashes into the header text. No state is kept
 * between calls: the caller carries the Challenge from choose to authorization and supplies the
 * nonce count and client nonce, as RpcExchange::onReply does with a count of 1.
 */
#include "rpc/httpdigest.h"

#include "common/httphead.h"
#include "common/secrets.h"

#include <QCryptographicHash>
#include <QHash>

namespace zarn_digest {

namespace {

// The hash is returned as 32 lower-case hex digits because the next hash in the chain takes it as
// text, not as raw bytes.
QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The parameters of one challenge ("Digest a=b, c="d""), names in lower
// case; nullopt when it is not a Digest challenge or does not parse.
std::optional<QHash<QByteArray, QByteArray>> parameters(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (text.size() < 7 || text.left(7).toLower() != "digest ")
        return std::nullopt;
    QHash<QByteArray, QByteArray> found;
    qsizetype at = 7;
    const auto skipSpace = [&] {
        while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\t'))
            ++at;
    };
    // A round reads one name=value pair and the comma after it; a trailing comma is accepted. A
    // second scheme in the same value, as in "Digest a=b, Basic c=d", makes the whole value fail,
    // because after "Basic" a "c" stands where "=" is required.
    while (true) {
        skipSpace();
        if (at >= text.size())
            break;
        const qsizetype nameStart = at;
        while (at < text.size() && text.at(at) != '=' && text.at(at) != ',' && text.at(at) != ' ')
            ++at;
        const QByteArray name = text.mid(nameStart, at - nameStart).toLower();
        skipSpace();
        if (name.isEmpty() || at >= text.size() || text.at(at) != '=')
            return std::nullopt;
        ++at;
        skipSpace();
        QByteArray parsed;
        if (at < text.size() && text.at(at) == '"') {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const char c = text.at(at++);
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value. As the last character of the text it is kept, but the closing quote
                // is then missing and the value fails.
                if (c == '\\' && at < text.size()) {
                    parsed.append(text.at(at++));
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    parsed.append(c);
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            const qsizetype valueStart = at;
            while (at < text.size() && text.at(at) != ',' && text.at(at) != ' ' && text.at(at) != '\t')
                ++at;
            parsed = text.mid(valueStart, at - valueStart);
        }
        // A name given twice keeps its last value.
        found.insert(name, parsed);
        skipSpace();
        if (at < text.size()) {
            if (text.at(at) != ',')
                return std::nullopt;
            ++at;
        }
    }
    return found;
}

bool offersAuth(const QByteArray &qop)
{
    // Whole options are compared: "auth-int, auth" qualifies, "auth-int" alone does not. A
    // challenge without a qop arrives as an empty text, which splits into one empty option and
    // gives false.
    const QList<QByteArray> options = qop.split(',');
    for (const QByteArray &option : options) {
        if (option.trimmed().toLower() == "auth")
            return true;
    }
    return false;
}

} // namespace

std::optional<Challenge> choose(const QList<QByteArray> &headerValues)
{
    std::optional<Challenge> sessionChallenge;
    for (const QByteArray &value : headerValues) {
        const auto fields = parameters(value);
        if (!fields || fields->value("nonce").isEmpty() || !offersAuth(fields->value("qop")))
            continue;
        // MD5 stands in only when the parameter is absent; another algorithm, such as SHA-256, is
        // passed over.
        const QByteArray algorithm = fields->value("algorithm", "MD5").toLower();
        if (algorithm != "md5" && algorithm != "md5-sess")
            continue;
        Challenge challenge {
            fields->value("realm"), fields->value("nonce"), fields->value("opaque"), algorithm == "md5-sess"
        };
        // These go back into our Authorization line: a CR or LF among them
        // (a quoted-pair may carry one) would start a header of the child's
        // choosing in our request.
        if (!zarn_http::isFieldText(challenge.realm) || !zarn_http::isFieldText(challenge.nonce)
            || !zarn_http::isFieldText(challenge.opaque))
            continue;
        // Plain MD5 wins at once, even when it is listed after MD5-sess; the first MD5-sess
        // challenge waits in sessionChallenge until the list is exhausted.
        if (!challenge.session)
            return challenge;
        if (!sessionChallenge)
            sessionChallenge = challenge;
    }
    return sessionChallenge;
}

QByteArray authorization(const Challenge &challenge,
    const QByteArray &method,
    const QByteArray &uri,
    const QString &user,
    const QString &password,
    quint32 count,
    const QByteArray &cnonce)
{
    const QByteArray userBytes = user.toUtf8();
    // The password and the method are not checked here, since they enter the hashes and not the
    // header text.
    if (!zarn_http::isFieldText(userBytes) || !zarn_http::isFieldText(challenge.realm)
        || !zarn_http::isFieldText(challenge.nonce) || !zarn_http::isFieldText(challenge.opaque)
        || !zarn_http::isFieldText(uri) || !zarn_http::isFieldText(cnonce))
        return {};
    QByteArray secret = userBytes + ':' + challenge.realm + ':' + password.toUtf8();
    QByteArray ha1 = md5Hex(secret);
    zarn_secrets::wipe(secret);
    if (challenge.session) {
        QByteArray outer = ha1 + ':' + challenge.nonce + ':' + cnonce;
        // Wiped before the assignment below, which would otherwise leave the first hash in freed
        // memory. The response is computed from this hash without the password, so it needs the
        // same care.
        zarn_secrets::wipe(ha1);
        ha1 = md5Hex(outer);
        zarn_secrets::wipe(outer);
    }
    // A count of 26 becomes "0000001a". The same text must go into the response hash and the
    // header, because the child recomputes the response from what the header says.
    const QByteArray nc = QByteArray::number(count, 16).rightJustified(8, '0');
    const QByteArray ha2 = md5Hex(method + ':' + uri);
    QByteArray joined = ha1 + ':' + challenge.nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2;
    zarn_secrets::wipe(ha1);
    const QByteArray response = md5Hex(joined);
    zarn_secrets::wipe(joined);

    const auto quoted = [](const QByteArray &text) {
        QByteArray escaped = text;
        // Backslashes are doubled first; in the other order, those added before quotes would be
        // doubled as well. The hashes above use the unescaped text.
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + escaped + '"';
    };
    QByteArray header = "Digest username=" + quoted(userBytes) + ", realm=" + quoted(challenge.realm)
        + ", nonce=" + quoted(challenge.nonce) + ", uri=" + quoted(uri)
        + ", algorithm=" + (challenge.session ? QByteArray("MD5-sess") : QByteArray("MD5"))
        + ", response=" + quoted(response) + ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
    // An empty opaque is left out, so a challenge that sent an empty one is answered like a
    // challenge that sent none.
    if (!challenge.opaque.isEmpty())
        header += ", opaque=" + quoted(challenge.opaque);
    return header;
}

} // namespace zarn_digest
