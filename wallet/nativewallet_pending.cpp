// Operations of NativeWallet that are declared for the pages and the other
// components but not built yet. Each moves to its own source file when it is
// written; until then it does nothing.
#include "nativewallet.h"

void NativeWallet::registerVoice() { }
void NativeWallet::receiveVoice(const QString &) { }
void NativeWallet::retryVoice() { }
// Until the attachment code exists, a payment with a message or recording
// ends its preparation here, with the text for a service that does not take
// attachments yet, rather than leaving the wallet busy.
void NativeWallet::attachVoice(const QString &, const QString &, const QString &, qint64, const QString &,
                               const QJsonObject &)
{
    fail(tr("Služba zatím nepodporuje zprávy k platbám. Platba nebyla připravena; zkus to po aktualizaci služby."));
}
bool NativeWallet::saveAcceptedVoice() const { return true; }
void NativeWallet::uploadAcceptedVoice(const QJsonObject &) { }
void NativeWallet::refreshVoiceIndex() { }
