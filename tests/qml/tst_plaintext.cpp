// Text from the chat and the ad catalog is shown as plain text: markup in it
// must not make the interface fetch anything. The fakes of the other Quick
// tests plus "probe", a listener on 127.0.0.1 that counts connections.
#include "eventloop.h"
#include "fakecontrollers.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtQuickTest>

#include <memory>

class Probe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(int connections READ connections NOTIFY changed)
public:
    Probe()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++count;
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                Q_EMIT changed();
            }
        });
    }
    int port() const { return server.serverPort(); }
    int connections() const { return count; }
    // Once a frame has laid the texts out, a fetch they started has gone
    // through the image loader's and the network's threads to the listener
    // by the time the process has settled.
    Q_INVOKABLE bool settle() const { return zarn_test::settleProcess(); }
Q_SIGNALS:
    void changed();

private:
    QTcpServer server;
    int count = 0;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        fakes.publish(engine);
        // Made here, where the application and its event loop exist: the
        // setup object itself is made before them.
        probe = std::make_unique<Probe>();
        engine->rootContext()->setContextProperty(QStringLiteral("probe"), probe.get());
    }

private:
    zarn_qmltest::FakeSet fakes;
    std::unique_ptr<Probe> probe;
};

QUICK_TEST_MAIN_WITH_SETUP(plaintext, Setup)

#include "tst_plaintext.moc"
