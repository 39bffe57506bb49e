/*
 * Loads the extra CA certificates, adds them to requests and checks the shape of addresses. The
 * combined list of system and extra certificates is kept for the process once the file has yielded
 * one; until then each https request tries a named file again.
 */
#include "common/zarnmainnet.h"

#include <QFile>
#include <QMutex>
#include <QSslConfiguration>

namespace zarn_mainnet {

QList<QSslCertificate> extraCertificates()
{
    if (extraCaFile.isEmpty())
        return {};
    QFile file(extraCaFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "The extra CA file" << extraCaFile << "cannot be read";
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.read(1 << 20), QSsl::Pem);
    if (certificates.isEmpty())
        qWarning() << "The extra CA file" << extraCaFile << "holds no certificate";
    return certificates;
}

void trustExtraCertificates(QNetworkRequest &request)
{
    if (request.url().scheme() != QLatin1String("https") || extraCaFile.isEmpty())
        return;
    static QMutex guard;
    static QList<QSslCertificate> trusted;
    QList<QSslCertificate> named;
    {
        // Held during the file read too, so concurrent requests build a successful list only once.
        const QMutexLocker locked(&guard);
        if (trusted.isEmpty()) {
            const QList<QSslCertificate> extra = extraCertificates();
            if (!extra.isEmpty())
                trusted = QSslConfiguration::systemCaCertificates() + extra;
        }
        named = trusted;
    }
    if (named.isEmpty())
        return;
    // Starts from the default configuration because setSslConfiguration() replaces the request's
    // whole TLS setup.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(named);
    request.setSslConfiguration(tls);
}

bool isMainnetAddress(const QString &text)
{
    // The length test comes first: front() must not be called on an empty string.
    if (text.size() != 95 || text.front() != addressPrefix)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Base58 leaves out 0, I, O and l; comparing code units also refuses digits and letters
        // beyond ASCII.
        const bool digit = u >= u'1' && u <= u'9';
        const bool upper = u >= u'A' && u <= u'Z' && u != u'I' && u != u'O';
        const bool lower = u >= u'a' && u <= u'z' && u != u'l';
        if (!digit && !upper && !lower)
            return false;
    }
    return true;
}

} // namespace zarn_mainnet
