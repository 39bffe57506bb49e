/*
 * Declares a chat QObject that holds its network manager and timer by value, so they end with it.
 */
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

// The global chat.
class Confessional : public QObject
{
    Q_OBJECT
public:
    explicit Confessional(QObject *parent = nullptr);
    ~Confessional() override;

Q_SIGNALS:
    void changed();

private:
    QNetworkAccessManager network;
    QTimer pollTimer;
};
