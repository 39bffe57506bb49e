#pragma once

#include <QByteArray>
#include <QString>

// Overwrites secrets in place before they are released, so that passwords,
// words and keys do not linger in freed memory.
namespace zarn_secrets {

void wipe(QByteArray &bytes);
void wipe(QString &text);

} // namespace zarn_secrets
