// The address-control proof and the miner pool login: texts signed by the
// child with the wallet's spend key. The proof is verified by the child
// before it is published; the pool challenge is checked against this wallet
// and network before it is signed.
#include "chain/genesis.h"
#include "nativewallet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSaveFile>

// Two child calls run in sequence, "sign" and then "verify", and genesisProof is written when the
// second one accepts the signature. The message and the address are captured by value before the
// first call, so the proof is built from the same pair that was signed and verified. An earlier
// proof stays in place until a new one replaces it.
void NativeWallet::signGenesisAddress(const QString &password)
{
    if (genesisSigning || !isOpen())
        return;
    genesisError.clear();
    // Checked before genesisSigning is set, so a wrong password leaves nothing to undo and the
    // next attempt can start at once.
    if (!matchesPassword(password)) {
        genesisError = trStatus("Heslo nesouhlasí.");
        Q_EMIT changed();
        return;
    }
    const QString message = genesisMessage();
    const QString signer = address;
    genesisSigning = true;
    Q_EMIT changed();

    // Shared by three outcomes: a failed "sign" call, a failed "verify" call and a verification
    // that does not accept the signature. It has to drop genesisSigning, because the guard at the
    // top turns away new attempts while the flag is set.
    const auto failed = [this]() {
        genesisSigning = false;
        genesisError = trStatus("Podpis se nepodařilo vytvořit a ověřit. Zkus to znovu.");
        Q_EMIT changed();
    };
    call(
        QStringLiteral("sign"),
        { { QStringLiteral("data"), message }, { QStringLiteral("signature_type"), QStringLiteral("spend") } },
        [this, message, signer, failed](const QJsonObject &signed_) {
            const QString signature = signed_.value(QLatin1String("signature")).toString();
            call(
                QStringLiteral("verify"),
                { { QStringLiteral("data"), message },
                    { QStringLiteral("address"), signer },
                    { QStringLiteral("signature"), signature } },
                [this, message, signer, signature, failed](const QJsonObject &verification) {
                    if (!zarn_genesis::signatureAccepted(verification)) {
                        failed();
                        return;
                    }
                    // The proof is stored before the flag drops and changed() is emitted, so a
                    // listener that reads both sees a finished state.
                    genesisProof = zarn_genesis::proof(signer, message, signature);
                    genesisSigning = false;
                    Q_EMIT changed();
                },
                failed);
        },
        failed);
}

bool NativeWallet::copyGenesisProof()
{
    if (!isOpen() || genesisProof.isEmpty() || !qGuiApp)
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(genesisProof, QClipboard::Clipboard);
    // setText() reports no result, so the text is read back; true means the clipboard now really
    // holds the proof.
    return clipboard->text(QClipboard::Clipboard) == genesisProof;
}

bool NativeWallet::saveGenesisProof(const QUrl &destination)
{
    if (!isOpen() || genesisProof.isEmpty())
        return false;
    const QString path = zarn_genesis::proofPath(destination);
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and puts it in place of the destination in commit(). A
    // failure before that leaves an existing file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = genesisProof.toUtf8();
    // write() returns -1 on an error or the number of bytes taken. Comparing with the UTF-8 byte
    // count, not the QString length, catches both an error and a short write.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void NativeWallet::signManaLogin(const QString &challenge)
{
    if (busyFlag || !isOpen())
        return;
    if (!zarn_genesis::challengeAccepted(challenge, address)) {
        fail(trStatus("Výzva neodpovídá této adrese a síti ZARN."));
        return;
    }
    busyFlag = true;
    // The old signature is dropped before the call, so it cannot be taken for the answer to the
    // new challenge while the child works or after the call fails.
    manaSignature.clear();
    Q_EMIT changed();
    // A refused reply ends with the client's own failure text.
    call(QStringLiteral("sign"),
        { { QStringLiteral("data"), challenge }, { QStringLiteral("signature_type"), QStringLiteral("spend") } },
        [this](const QJsonObject &result) {
            manaSignature = result.value(QLatin1String("signature")).toString();
            finish(trStatus("Podpis je připraven pro přihlášení těžaře."));
        });
}
