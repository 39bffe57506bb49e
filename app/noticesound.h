#pragma once

#include <QObject>
#include <QUrl>
#include <QtPlugin>

#include <functional>

// The payment notice's sound player. It lives in the module zarnnoticesound
// beside the program (noticesoundplayer.cpp), which alone links the media
// backend: the program opens it for its first sound.
class NoticeSound
{
public:
    virtual ~NoticeSound() = default;
    // Plays `source` on the system's default output, looked up anew, after
    // stopping what plays; false, and nothing made or played, when there is
    // no output device.
    virtual bool play(const QUrl &source) = 0;
    virtual void stop() = 0;

    // The module's root object.
    class Module
    {
    public:
        virtual ~Module() = default;
        // A player owned by `parent`, whose media objects are made for its
        // first sound, as its children; `failed` runs on the GUI thread
        // whenever a sound cannot be played.
        virtual NoticeSound *create(QObject *parent, std::function<void()> failed) = 0;
    };
};

#define ZarnNoticeSoundModule_iid "coin.veradic.ZarnWallet.NoticeSound.Module/1"
Q_DECLARE_INTERFACE(NoticeSound::Module, ZarnNoticeSoundModule_iid)
