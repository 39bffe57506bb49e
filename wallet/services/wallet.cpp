#include "wallet.h"

Wallet::Wallet(QObject *parent)
    : QObject(parent)
{
}

Wallet::~Wallet() = default;

void Wallet::playReceivedVoice(const QByteArray &, const QString &)
{
    // Playback arrives with the attachments; until then a received clip is ignored.
}

void Wallet::stopVoice()
{
    // The microphone arrives with the attachments; until then only the flag
    // of a recording can be running.
    if (!recordingFlag)
        return;
    recordingFlag = false;
    Q_EMIT audioChanged();
}

void Wallet::clearVoice()
{
    recordingFlag = false;
    playingFlag = false;
    Q_EMIT audioChanged();
}
