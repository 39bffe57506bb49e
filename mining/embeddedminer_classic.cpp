/*
 * Speaks Stratum v1 and hashes its jobs. handleClassic() walks through subscribe, authorise and
 * difficulty, then turns each new job into a Work, stores it under jobMutex and raises
 * jobGeneration. The threads in classicLoop() copy that work, try their nonces and queue each
 * admitted share to submitClassic() in the owner's thread, which sends it and remembers its id.
 * The reply comes back to handleClassic(), which counts it. Work is accepted only after subscribe
 * and authorise have succeeded in that order.
 */
#include "embeddedminer_p.h"

#include <QJsonArray>
#include <QtEndian>

// Stratum v1 for SHA-256d and Scrypt: subscribe, authorise, difficulty and
// jobs from the pool; the threads split the 32-bit nonce space of a job by
// start (thread index) and step (thread count).

void EmbeddedMiner::Impl::resetClassic()
{
    extranonce1.clear();
    classicJobId.clear();
    extranonce2Counter = 0;
    extranonce2Size = 0;
    difficulty = 0;
    pendingSubmits.clear();
}

void EmbeddedMiner::Impl::handleClassic(const QJsonObject &message, int id)
{
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonArray params = message.value(QStringLiteral("params")).toArray();
    const QJsonValue error = message.value(QStringLiteral("error"));
    const bool hasError = !error.isUndefined() && !error.isNull();

    // Replies to shares are recognised first, by an id still in the set. Removing it means a
    // repeated reply is not counted twice and frees a place under classicSubmitLimit.
    if (pendingSubmits.remove(id)) {
        if (!hasError && message.value(QStringLiteral("result")).toBool(false)) {
            // Numbered as in the RandomX dialect ("#5"), so the log reads the
            // same whichever algorithm mines.
            const int count = ++accepted;
            notify(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl přijat.")), QString(), count);
        } else {
            ++rejected;
            notify(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl odmítnut.")),
                   error.toArray().at(1).toString().left(zarn_pool::textLimit));
        }
        return;
    }
    // Without a subscription or authorisation the connection is useless. Aborting it leads through
    // onDisconnected() to a new attempt after reconnectDelayMs.
    if (hasError && (id == 1 || id == 2)) {
        socket.abort();
        return;
    }
    if (id == 1) {
        const QJsonArray result = message.value(QStringLiteral("result")).toArray();
        // The subscribe result is an array with extranonce1 at index 1 and the byte length of
        // extranonce2 at index 2. A missing or non-numeric length becomes 0 and fails the range
        // check below.
        extranonce1 = zarn_pool::fromHexStrict(result.at(1).toString(), -1);
        const QJsonValue size = result.at(2);
        extranonce2Size = size.isDouble() ? size.toInt() : 0;
        if (extranonce1.isEmpty() || extranonce1.size() > 32 || extranonce2Size < 1 || extranonce2Size > 8) {
            socket.abort();
            return;
        }
        sendJson({{QStringLiteral("id"), 2},
                  {QStringLiteral("method"), QStringLiteral("mining.authorize")},
                  {QStringLiteral("params"), QJsonArray{login, password}}});
        return;
    }
    if (id == 2) {
        if (message.value(QStringLiteral("result")).toBool(false)) {
            // Stratum assigns no worker id here, so the login stands in. A non-empty workerId
            // marks the connection as authorised for the job and submit checks.
            workerId = login;
            Q_EMIT owner->started();
            Q_EMIT owner->status(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Těžba běží")));
        } else {
            socket.abort();
        }
        return;
    }
    if (method == QLatin1String("mining.set_difficulty")) {
        const QJsonValue value = params.at(0);
        // Only stored: the target is computed when a job arrives, so a new difficulty applies from
        // the next job and not to the current one.
        difficulty = value.isDouble() ? value.toDouble() : 0;
        return;
    }
    if (method != QLatin1String("mining.notify") || workerId.isEmpty())
        return;

    const QString jobId = params.at(0).toString();
    // A repeated job id is ignored, since raising the generation would send the threads back to
    // their first nonces. An empty id never counts as a repeat.
    if (!jobId.isEmpty() && jobId == classicJobId)
        return;
    // Every job gets its own extranonce2, starting at 1 on each connection, so the same nonces
    // lead to different headers.
    const QByteArray extranonce2 = zarn_classic::extranonce2(extranonce2Counter + 1, extranonce2Size);
    ++extranonce2Counter;
    const auto target = zarn_classic::shareTarget(difficulty, algorithm);
    zarn_classic::Work work;
    if (!zarn_classic::makeWork(params, extranonce1, extranonce2, target.value_or(QByteArray()), work)) {
        // Stops the threads from hashing the previous job once its successor proved unusable.
        invalidateJob();
        reportError(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool poslal neplatný mining job.")));
        return;
    }
    classicJobId = jobId;
    zarn_pool::MiningJob next;
    next.work = work;
    next.jobId = jobId;
    next.valid = true;
    {
        std::lock_guard lock(jobMutex);
        job = next;
        ++jobGeneration;
    }
}

void EmbeddedMiner::Impl::classicLoop(int index)
{
    using namespace std::chrono;
    const bool scrypt = algorithm == zarn_classic::Algorithm::Scrypt;
    const int batch = scrypt ? 2 : 256;
    zarn_classic::Work work;
    quint64 seen = 0;
    // Held in 64 bits so that passing 0xFFFFFFFF is visible instead of wrapping to 0. With 4
    // threads, thread 1 tries 1, 5, 9 and so on, then sleeps until the next job.
    quint64 nonce = quint64(index);
    unsigned char hash[32];
    zarn_pool::DutyLimit limit;

    while (!stopWorkers) {
        // Read before the job is copied. If a job arrives in between, the copy is newer than seen,
        // and the next check simply loads it again.
        const quint64 generation = jobGeneration;
        if (generation != seen) {
            {
                std::lock_guard lock(jobMutex);
                work = job.valid ? job.work : zarn_classic::Work();
            }
            seen = generation;
            nonce = quint64(index);
            if (work.header.isEmpty()) {
                std::this_thread::sleep_for(milliseconds(30));
                continue;
            }
        } else if (work.header.isEmpty() || nonce > 0xFFFFFFFFULL) {
            std::this_thread::sleep_for(milliseconds(30));
            continue;
        }

        auto *header = reinterpret_cast<unsigned char *>(work.header.data());
        const auto *target = reinterpret_cast<const unsigned char *>(work.target.constData());
        const auto t0 = steady_clock::now();
        // Counted once per batch: a shared counter bumped at every SHA-256d
        // hash costs the threads a measurable share of their speed.
        quint64 hashed = 0;
        for (int i = 0; i < batch; ++i) {
            if (stopWorkers || jobGeneration != seen || nonce > 0xFFFFFFFFULL)
                break;
            // The nonce fills the last 4 bytes of the 80-byte block header, in little-endian
            // order.
            qToLittleEndian(quint32(nonce), header + 76);
            if (scrypt) {
                if (!zarn_classic::scryptHeader(header, hash)) {
                    // Queued because safetyStop() joins this very thread. Several threads may fail
                    // together, so the call checks stopping and only the first one acts.
                    QMetaObject::invokeMethod(
                        owner,
                        [this] {
                            if (!stopping)
                                safetyStop(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Nedostatek paměti pro těžbu.")));
                        },
                        Qt::QueuedConnection);
                    return;
                }
            } else {
                zarn_classic::sha256d(header, zarn_classic::headerSize, hash);
            }
            ++hashed;
            // admitShare() comes last because it changes the pace: a hash that misses the target
            // or meets a full queue must not use it up.
            if (zarn_classic::meetsTarget(hash, target) && queuedSubmits <= classicSubmitLimit - 1 && admitShare()) {
                ++queuedSubmits;
                // Written as a number, not as header bytes: nonce 255 is sent as 000000ff, while
                // the header holds ff 00 00 00.
                const QString nonceHex = QStringLiteral("%1").arg(quint32(nonce), 8, 16, QLatin1Char('0'));
                QMetaObject::invokeMethod(
                    owner,
                    [this, seen, jobId = work.jobId, extranonce2 = work.extranonce2, ntime = work.ntime,
                     nonceHex] { submitClassic(seen, jobId, extranonce2, ntime, nonceHex); },
                    Qt::QueuedConnection);
            }
            nonce += quint64(threads);
        }
        hashCount += hashed;
        const int d = effectiveDuty;
        if (d <= 99) {
            limit.worked(duration_cast<nanoseconds>(steady_clock::now() - t0), d);
            pause(limit, milliseconds(10), seen);
        }
    }
}

void EmbeddedMiner::Impl::submitClassic(quint64 generation, const QString &jobId, const QString &extranonce2,
                                        const QString &ntime, const QString &nonceHex)
{
    // Comes before the early return, since the thread counted this call when queueing it. Skipping
    // it for dropped shares would slowly fill the limit and silence the threads.
    --queuedSubmits;
    if (stopping || generation != jobGeneration || workerId.isEmpty()
        || socket.state() != QAbstractSocket::ConnectedState || pendingSubmits.size() > classicSubmitLimit - 1)
        return;
    const int id = nextSubmitId++;
    pendingSubmits.insert(id);
    sendJson({{QStringLiteral("id"), id},
              {QStringLiteral("method"), QStringLiteral("mining.submit")},
              {QStringLiteral("params"), QJsonArray{login, jobId, extranonce2, ntime, nonceHex}}});
}
