#pragma once

#include <QObject>

#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C in a terminal)
// into a Qt signal on the GUI thread, so that the program ends through the
// same teardown as when its window is closed: the node daemon and the wallet
// RPC child are stopped and the opened attachments removed. The handler only
// writes the signal number to a socket pair; the event loop reads it.
// One object at a time, on the GUI thread; its destructor restores the
// default dispositions.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or a handler could not be set up; the
    // signals then keep their default action.
    bool isValid() const;

Q_SIGNALS:
    void received(int signalNumber);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
