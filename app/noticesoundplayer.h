/*
 * Plays notice sounds through a media player and an audio output, both created at the first play()
 * that finds a device and owned as children.
 */
#pragma once

#include "noticesound.h"

#include <QObject>

class QAudioOutput;
class QMediaPlayer;

// NoticeSound on Qt Multimedia, in the module zarnnoticesound.
class NoticeSoundPlayer : public QObject, public NoticeSound
{
    Q_OBJECT
public:
    NoticeSoundPlayer(QObject *parent, std::function<void()> failed);

    bool play(const QUrl &source) override;
    void stop() override;

private:
    std::function<void()> failed;
    QMediaPlayer *player = nullptr;
    QAudioOutput *output = nullptr;
};
