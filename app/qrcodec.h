#pragma once

#include <QImage>
#include <QString>
#include <QtPlugin>

// Drawing and reading QR codes. It lives in the module zarnqrcodec beside
// the program (qrcodecmodule.cpp), which alone links the QR libraries: the
// program opens it for the first QR code (addressqr.h). No exception of the
// libraries leaves it.
class QrCodec
{
public:
    virtual ~QrCodec() = default;
    // `text` as a medium error correction QR code, 8 pixels per module and
    // a 4-module white quiet zone; a null image when it does not fit.
    virtual QImage draw(const QString &text) const = 0;
    // The trimmed text of the single QR code in a grayscale picture, or the
    // empty text when there is none or more than one.
    virtual QString read(const QImage &gray) const = 0;
};

#define ZarnQrCodec_iid "coin.veradic.ZarnWallet.QrCodec/1"
Q_DECLARE_INTERFACE(QrCodec, ZarnQrCodec_iid)
