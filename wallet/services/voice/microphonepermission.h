#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Whether the program may use the microphone. Qt 6.4 has no permission API,
// and the desktop asks nobody: the microphone counts as granted. A platform
// that asks the user, or a test, puts its own answer behind this seam.
class MicrophonePermission
{
public:
    enum class Status { Undetermined, Granted, Denied };

    virtual ~MicrophonePermission() = default;
    virtual Status status() const { return Status::Granted; }
    // Asks the user; `answer` runs later on the GUI thread, and not at all
    // once `context` is gone.
    virtual void request(QObject *context, std::function<void(bool granted)> answer)
    {
        QTimer::singleShot(0, context, [answer = std::move(answer)]() { answer(true); });
    }
};
