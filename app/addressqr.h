#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

// Address QR codes: the own address as an image, and an address read back
// from a picture. Every failure is a null image or the empty text; no
// exception of the QR libraries leaves these functions. The QR libraries
// are in a module beside the program (qrcodec.h), opened on first use.
namespace zarn_qr {

// Whether the QR module is there; without it nothing is drawn or read.
bool available();

// Exactly 95 or 106 base58 characters, nothing before or after. No checksum
// or network prefix is examined.
bool addressShape(const QString &text);

// The address as a medium error correction QR code, 8 pixels per module and a
// 4-module white quiet zone; a null image when the text is not an address.
QImage encode(const QString &address);

// The address held by the single QR code in the picture (an optional "zarn:"
// prefix in any letter case is dropped), or the empty text.
QString decode(const QImage &image);

// decode() of a local image file of at most 20 MiB and 4096 pixels per side,
// both checked before any pixel is decoded.
QString decodeFile(const QUrl &file);

} // namespace zarn_qr
