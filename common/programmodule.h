#pragma once

#include <QObject>
#include <QString>

// The parts that need large libraries only when used (the sound and media
// backend, the QR libraries) live in modules beside the program, so that
// the dynamic loader neither maps them nor runs their initialisers at every
// start. A module is opened on first use, once, and stays open.
namespace zarn_module {

// The root object of the module `name` ("zarnvoiceaudio") in the program's
// own folder, or nullptr with the reason in `error`. The path is absolute
// and made from the program's location only: a folder taken from the
// environment or the working directory would let anyone who can write there
// run code in the wallet.
QObject *load(const QString &name, QString *error = nullptr);

// The module's object cast to the interface `T`, or nullptr when the module
// is missing or is not of this program's version.
template <typename T> T *interface(const QString &name)
{
    return qobject_cast<T *>(load(name));
}

} // namespace zarn_module
