#include "noticesoundplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

NoticeSoundPlayer::NoticeSoundPlayer(QObject *parent, std::function<void()> failed)
    : QObject(parent), failed(std::move(failed))
{ }

bool NoticeSoundPlayer::play(const QUrl &source)
{
    // Qt 6.4's FFmpeg backend crashes when it plays without an output device;
    // the device is looked up anew so a sound server started later is used.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    // Made for the first sound: the media backend and the sound server
    // connection cost time and memory, and most runs never play a notice.
    if (!player) {
        player = new QMediaPlayer(this);
        output = new QAudioOutput(this);
        player->setAudioOutput(output);
        output->setVolume(0.65f);
        connect(player, &QMediaPlayer::errorOccurred, this, [this] { failed(); });
    }
    player->stop();
    output->setDevice(device);
    player->setSource(source);
    player->play();
    return true;
}

void NoticeSoundPlayer::stop()
{
    if (player)
        player->stop();
}

// The module's root object.
class NoticeSoundModule : public QObject, public NoticeSound::Module
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZarnNoticeSoundModule_iid)
    Q_INTERFACES(NoticeSound::Module)
public:
    NoticeSound *create(QObject *parent, std::function<void()> failed) override
    {
        return new NoticeSoundPlayer(parent, std::move(failed));
    }
};

#include "noticesoundplayer.moc"
