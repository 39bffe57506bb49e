#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class NativeWallet;
class WalletBooks;

// Device services: payment notices, address QR images and decoding, and the
// desktop answers of the services that exist only on Android.
class MobileTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool android READ android CONSTANT)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString status MEMBER status NOTIFY changed)
public:
    MobileTools(NativeWallet &wallet, WalletBooks &books);
    ~MobileTools() override;

    bool android() const { return false; }
    bool locked() const { return lockedFlag; }

    // The camera scan exists only on Android; the desktop build does nothing.
    Q_INVOKABLE void scan();
    // Reads the address from the QR code in a chosen image and hands it on by
    // scanned(); nothing happens while no wallet is open.
    Q_INVOKABLE void scanFile(const QUrl &file);
    // The address as a QR code in a PNG data URL, or the empty text.
    Q_INVOKABLE QString qrImage(const QString &address);

Q_SIGNALS:
    void changed();
    void scanned(const QString &address);
    void downloadFinished(bool ok, const QString &version);
    void paymentNotice(const QString &message);

private:
    // Sets the status and emits changed(), even when the text is the same.
    void report(const QString &text);

    NativeWallet &wallet;
    WalletBooks &books;
    bool lockedFlag = false;
    QString status;
};
