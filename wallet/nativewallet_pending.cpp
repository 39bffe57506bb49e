// Operations of NativeWallet that are declared for the pages and the other
// components but not built yet. Each moves to its own source file when it is
// written; until then it does nothing.
#include "nativewallet.h"

QVariantMap NativeWallet::review() const { return {}; }
int NativeWallet::altarPrice(const QString &) { return 0; }
void NativeWallet::prepareAltar(const QString &) { }
void NativeWallet::repairHistory() { }
void NativeWallet::recoverGenesisMigration() { }
void NativeWallet::loadStakes() { }
void NativeWallet::prepareStake(const QString &, int) { }
void NativeWallet::prepareWithdrawal(const QString &, int) { }
void NativeWallet::importParish(const QUrl &) { }
void NativeWallet::signGenesisAddress(const QString &) { }
bool NativeWallet::copyGenesisProof() { return false; }
bool NativeWallet::saveGenesisProof(const QUrl &) { return false; }
void NativeWallet::signManaLogin(const QString &) { }
void NativeWallet::prepare(const QString &, const QString &, const QString &, const QString &) { }
void NativeWallet::prepare(const QString &recipient, const QString &amount, const QString &symbol)
{
    prepare(recipient, amount, symbol, QString());
}
void NativeWallet::prepare(const QString &recipient, const QString &amount)
{
    prepare(recipient, amount, QString(), QString());
}
void NativeWallet::prepareWithVoice(const QString &, const QString &, const QString &, const QByteArray &,
                                    const QString &, const QString &)
{
}
void NativeWallet::prepareWithVoice(const QString &recipient, const QString &amount, const QString &symbol,
                                    const QByteArray &data, const QString &format)
{
    prepareWithVoice(recipient, amount, symbol, data, format, QString());
}
void NativeWallet::checkPendingPayment() { }
void NativeWallet::checkRecipient(const QString &) { }
void NativeWallet::registerVoice() { }
void NativeWallet::receiveVoice(const QString &) { }
void NativeWallet::retryVoice() { }
void NativeWallet::prepareBatch(const QString &) { }
void NativeWallet::prepareGenesisMigration() { }
void NativeWallet::send() { }
void NativeWallet::cancelReview() { }
void NativeWallet::prepareTransfer(const QString &, const QString &, qint64, const QString &, const QString &) { }
void NativeWallet::prepareTransfer(const QJsonArray &, qint64, QJsonObject) { }
void NativeWallet::attachVoice(const QString &, const QString &, const QString &, qint64, const QString &,
                               const QJsonObject &)
{
}
bool NativeWallet::saveAcceptedVoice() const { return true; }
void NativeWallet::uploadAcceptedVoice(const QJsonObject &) { }
void NativeWallet::refreshVoiceIndex() { }
void NativeWallet::maybeRecoverPayment() { }
