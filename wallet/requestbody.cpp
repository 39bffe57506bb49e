#include "requestbody.h"

#include "secrets.h"

#include <cstring>

namespace {

// The first send, and the send with the credentials that the child's
// challenge asked for.
constexpr int sendsAllowed = 2;

} // namespace

RequestBody::RequestBody(QByteArray data, QObject *parent)
    : QIODevice(parent)
    , data(std::move(data))
{
    open(QIODevice::ReadOnly);
}

RequestBody::~RequestBody()
{
    zarn_secrets::wipe(data);
}

bool RequestBody::reset()
{
    if (sends >= sendsAllowed)
        return false;
    return QIODevice::reset();
}

qint64 RequestBody::readData(char *out, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, data.size() - pos());
    if (count <= 0)
        return count == 0 ? 0 : -1;
    std::memcpy(out, data.constData() + pos(), size_t(count));
    return count;
}
