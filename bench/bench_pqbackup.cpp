// What a post-quantum backup costs on the GUI thread, where the setup runs it:
// making an identity (key pair and PKCS#8 encryption with 600000 PBKDF2
// iterations) and proving one (decryption, one signature and its check),
// next to the bare ML-DSA-65 steps in the same run.
//
//     build/bin/bench_pqbackup [rounds, default 5]

#include "benchclock.h"
#include "mldsakey.h"
#include "pqidentity.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int rounds = arguments.size() > 1 ? arguments.at(1).toInt() : 5;
    QTextStream out(stdout);
    if (rounds < 1) {
        out << "usage: bench_pqbackup [rounds]\n";
        return 2;
    }

    using zarn_bench::median;
    const auto key = MlDsaKey::generate();
    const QByteArray message(63, 'm');
    const QByteArray signature = key->sign(message);
    const QByteArray publicKey = key->publicKey();
    out << "ML-DSA-65 key pair:     " << median(rounds * 20, [] { return bool(MlDsaKey::generate()); }) << " ms\n";
    out << "ML-DSA-65 signature:    " << median(rounds * 20, [&] { return !key->sign(message).isEmpty(); }) << " ms\n";
    out << "ML-DSA-65 verification: "
        << median(rounds * 20, [&] { return MlDsaKey::verify(publicKey, message, signature); }) << " ms\n";

    const QByteArray password(32, 'p');
    std::optional<zarn_pq_setup::IdentityFile> identity;
    out << "createIdentity:         " << median(rounds, [&] {
        identity = zarn_pq_setup::createIdentity(password);
        return bool(identity);
    }) << " ms\n";
    out << "verifyIdentity:         " << median(rounds, [&] {
        return identity && zarn_pq_setup::verifyIdentity(identity->der, identity->owner, identity->digest, password);
    }) << " ms\n";
    return 0;
}
