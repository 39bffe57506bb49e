#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The signed node-update manifest: a JSON envelope with the base64 inner
// document and its Ed25519 signature by the release publisher. Pure: no
// state, no file, no network.
namespace zarn_node {

// What a verified manifest says of the release for one platform. A default
// record stands for "nothing installed".
struct Manifest
{
    QJsonObject object;
    QString version;
    QString filename;
    QString sha256;
    QString binary_sha256;
    qint64 bytes = 0;
    qint64 serial = 0;
};

// Verifies `envelope` with the built-in publisher key and decodes the release
// for `platform` ("linux-x86_64" or "windows-x64"). The serial must be at
// least `minimumSerial` (and 2); `enforceValidity` also checks the validity
// window against `now` (Unix seconds). On failure `out` is untouched and
// `error` holds the reason, an untranslated Czech text.
bool decode(const QByteArray &envelope,
    const QString &platform,
    qint64 now,
    qint64 minimumSerial,
    bool enforceValidity,
    Manifest &out,
    QString &error);

// The same with another publisher key (32 bytes).
bool decode(const QByteArray &envelope,
    const QString &platform,
    qint64 now,
    qint64 minimumSerial,
    bool enforceValidity,
    Manifest &out,
    QString &error,
    const QByteArray &publicKey);

} // namespace zarn_node
