#pragma once

#include <QByteArray>
#include <QIODevice>

// The body of one JSON-RPC request to the wallet RPC child, handed to the
// network manager as a device, so that every attempt to send the request
// again has to rewind it first.
//
// Qt sends a request again when the connection closes before the answer,
// without limit and without telling the caller; a child that drops the
// connection once it has read a request (and may have acted on it: a relay
// reaches the node) would get it again and again until the time-out. The
// one legitimate second send is the answer to the child's Digest challenge,
// which comes after the first send. So once the request went out twice,
// rewinding is refused: Qt then fails the request with a transport error
// instead of sending it a third time. Rewinding is asked for on the GUI
// thread, in order after the report of the send, so the refusal comes before
// anything more is written.
//
// The bytes may hold a password (opening a wallet); they are wiped when the
// body is destroyed.
class RequestBody : public QIODevice
{
public:
    explicit RequestBody(QByteArray data, QObject *parent = nullptr);
    ~RequestBody() override;

    // Called for every send of the request (QNetworkReply::requestSent).
    void sent() { ++sends; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return data.size(); }
    bool reset() override;

protected:
    qint64 readData(char *out, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data;
    int sends = 0;
};
