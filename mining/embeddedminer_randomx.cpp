/*
 * Handles RandomX jobs from arrival to submitted share. handleJob() either swaps a job in under
 * the resources already held or asks the preparation for new ones, and preparationReady() then
 * publishes job and resources together under jobMutex. Raising jobGeneration tells the threads in
 * workerLoop() to reload. A find claims shareInFlight and is queued to submitShare() in the
 * owner's thread; the flag is freed by the pool's reply, by a refusal on the way or by a
 * disconnect. requestId and jobGeneration make results from replaced work recognisable.
 */
#include "embeddedminer_p.h"

#include "common/zarnmainnet.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <randomx.h>

// RandomX jobs: each accepted job carries the main network's genesis seed, so
// a session prepares its light cache once per connection; every hashing
// thread then hashes with a machine of its own under the duty limit, and at
// most one share is on its way to the pool at a time.

void EmbeddedMiner::Impl::handleJob(const QJsonObject &message)
{
    if (stopping)
        return;
    const zarn_pool::RxJobCheck checked = zarn_pool::checkRxJob(message, zarn_mainnet::genesis);
    if (!checked.error.isEmpty()) {
        reportError(checked.error);
        return;
    }
    const zarn_pool::MiningJob &next = checked.job;
    {
        std::lock_guard lock(jobMutex);
        // A job identical in every field is ignored, so the threads keep their machines and nonce
        // positions.
        if (job.valid && job.jobId == next.jobId && job.seed == next.seed && job.blob == next.blob
            && job.target == next.target)
            return;
        // With the same seed the prepared resources stay usable, so only the job is exchanged and
        // no new preparation is needed.
        if (resources && job.seed == next.seed) {
            job = next;
            ++jobGeneration;
            return;
        }
    }
    // The running preparation suits this job too. Replacing pendingJob makes preparationReady()
    // start with the newest job without beginning again.
    if (preparing && pendingJob.seed == next.seed) {
        pendingJob = next;
        return;
    }
    // Must come before the assignments below: it clears pendingJob and preparing, and it raises
    // requestId, which the new request carries.
    invalidateJob();
    pendingJob = next;
    preparing = true;
    Q_EMIT owner->preparationChanged(true, 0);
    preparation.request(requestId, next.seed, mobile_rx::Profile(profile), threads, duty, forceLight, mobile);
}

// Also used by the Stratum code and by stop(). Raising requestId turns late preparation callbacks
// into no-ops, and raising jobGeneration makes the threads let go of their work.
void EmbeddedMiner::Impl::invalidateJob()
{
    preparation.cancel();
    pendingJob = {};
    preparing = false;
    ++requestId;
    {
        std::lock_guard lock(jobMutex);
        job.valid = false;
        resources.reset();
        ++jobGeneration;
    }
}

void EmbeddedMiner::Impl::preparationReady(quint64 id, std::shared_ptr<mobile_rx::Resources> prepared,
                                           const QString &text)
{
    // A result may arrive after its request was replaced, the session stopped or the connection
    // was lost; such a result is discarded.
    if (id != requestId || stopping || !pendingJob.valid || workerId.isEmpty())
        return;
    preparing = false;
    Q_EMIT owner->preparationChanged(false, prepared ? 100 : 0);
    if (!prepared) {
        safetyStop(text.isEmpty() ? QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Příprava RandomX selhala.")) : text);
        return;
    }
    // The preparation may settle on a duty other than the requested one, and the threads follow
    // this value.
    effectiveDuty = prepared->duty;
    fullDataset = prepared->full;
    // Remembered until the next start(), so later requests of this session ask for the light mode
    // directly.
    if (mobile && !prepared->full && (profile == 3 || profile == 4))
        forceLight = true;
    {
        std::lock_guard lock(jobMutex);
        job = pendingJob;
        resources = prepared;
        ++jobGeneration;
    }
    Q_EMIT owner->runtimeChanged(fullDataset ? QStringLiteral("full") : QStringLiteral("light"), prepared->jit,
                                 prepared->duty, prepared->threads, text);
    Q_EMIT owner->status(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Těžba běží")));
}

void EmbeddedMiner::Impl::preparationProgress(quint64 id, int percent, const QString &text)
{
    if (id != requestId || stopping)
        return;
    Q_EMIT owner->preparationChanged(true, percent);
    Q_EMIT owner->status(text);
}

// Must run in the owner's thread, because stop() joins the hashing threads. Listeners get
// stopped() before the reason.
void EmbeddedMiner::Impl::safetyStop(const QString &reason)
{
    stop();
    Q_EMIT owner->safetyStopped(reason);
}

void EmbeddedMiner::Impl::workerLoop(int index)
{
    if (algorithm != zarn_classic::Algorithm::RandomX) {
        classicLoop(index);
        return;
    }
    using namespace std::chrono;
    zarn_pool::MiningJob local;
    std::shared_ptr<mobile_rx::Resources> held;
    randomx_vm *vm = nullptr;
    quint64 seen = 0;
    quint32 nonce = 0;
    unsigned char hash[RANDOMX_HASH_SIZE];
    zarn_pool::DutyLimit limit;
    const auto dropMachine = [&vm] {
        if (vm)
            randomx_destroy_vm(vm);
        vm = nullptr;
    };

    while (!stopWorkers) {
        const quint64 generation = jobGeneration;
        // Both numbers start at 0, so comparing them alone would skip the reload; testing for 0
        // keeps the thread polling here until the first job.
        if (generation == 0 || generation != seen) {
            // The machine goes before held is replaced, since held keeps alive the resources it
            // was created from.
            dropMachine();
            {
                std::lock_guard lock(jobMutex);
                local = job;
                held = resources;
            }
            nonce = QRandomGenerator::global()->generate();
            seen = generation;
            // The preparation may allow fewer threads than were started: with 8 started and 4
            // allowed, threads 4 to 7 release the resources and sleep.
            if (!local.valid || !held || index >= held->threads) {
                held.reset();
                std::this_thread::sleep_for(milliseconds(50));
                continue;
            }
            vm = held->createVm();
            if (!vm) {
                local.valid = false;
                QMetaObject::invokeMethod(
                    owner,
                    [this] {
                        if (!stopping)
                            safetyStop(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "RandomX VM se nepodařilo vytvořit.")));
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(milliseconds(250));
                continue;
            }
        }
        // Reached by surplus threads and after a failed machine, while the generation stays the
        // same; they wait here for a new job or a stop.
        if (!local.valid || !vm) {
            std::this_thread::sleep_for(milliseconds(50));
            continue;
        }

        // The blob is this thread's own copy: the non-const data() detaches it from the shared
        // job, so threads do not overwrite each other's nonces.
        qToLittleEndian(nonce, local.blob.data() + zarn_pool::nonceOffset);
        const auto t0 = steady_clock::now();
        randomx_calculate_hash(vm, local.blob.constData(), size_t(local.blob.size()), hash);
        const auto spent = steady_clock::now() - t0;
        ++hashCount;

        const int d = effectiveDuty;
        // The time is passed on in whole microseconds, so anything below 1000 ns would count as 0
        // and is skipped.
        if (d <= 99 && spent > nanoseconds(999)) {
            limit.worked(duration_cast<microseconds>(spent), d);
            pause(limit, milliseconds(20), seen);
        }
        // The job may have changed during the hash or the rest after it; the result is then
        // worthless and the loop reloads.
        if (jobGeneration != seen)
            continue;
        if (zarn_pool::rxShare(hash, local.target)) {
            // exchange() lets exactly one thread claim the slot. Other finds are dropped until it
            // is free, and admitShare() is asked only by the thread that holds it.
            if (!shareInFlight.exchange(true)) {
                if (jobGeneration != seen || !admitShare()) {
                    shareInFlight = false;
                } else {
                    // Taken from the blob as bytes, so nonce 255 is sent as ff000000, unlike the
                    // Stratum form.
                    const QString nonceHex = QString::fromLatin1(
                        local.blob.mid(zarn_pool::nonceOffset, 4).toHex());
                    const QString resultHex = QString::fromLatin1(
                        QByteArray(reinterpret_cast<const char *>(hash), RANDOMX_HASH_SIZE).toHex());
                    QMetaObject::invokeMethod(
                        owner,
                        [this, seen, jobId = local.jobId, nonceHex, resultHex] {
                            submitShare(seen, jobId, nonceHex, resultHex);
                        },
                        Qt::QueuedConnection);
                }
            }
        }
        // Starts at a random value for every job and wraps around at 32 bits, so this loop never
        // runs out of nonces.
        nonce += quint32(held->threads);
    }
    dropMachine();
}

void EmbeddedMiner::Impl::submitShare(quint64 generation, const QString &jobId, const QString &nonceHex,
                                      const QString &resultHex)
{
    // Each early return must free shareInFlight, or no thread could submit again. After sending,
    // it stays set until the reply.
    if (stopping || workerId.isEmpty() || socket.state() != QAbstractSocket::ConnectedState
        || generation != jobGeneration) {
        shareInFlight = false;
        return;
    }
    {
        std::lock_guard lock(jobMutex);
        if (!job.valid || job.jobId != jobId) {
            shareInFlight = false;
            return;
        }
    }
    pendingSubmitId = nextSubmitId++;
    sendJson({{QStringLiteral("id"), pendingSubmitId},
              {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
              {QStringLiteral("method"), QStringLiteral("submit")},
              {QStringLiteral("params"),
               QJsonObject{{QStringLiteral("id"), workerId},
                           {QStringLiteral("job_id"), jobId},
                           {QStringLiteral("nonce"), nonceHex},
                           {QStringLiteral("result"), resultHex}}}});
}

void EmbeddedMiner::Impl::checkSafety()
{
    if (!mobile || stopping)
        return;
    const mobile_rx::DeviceState device = mobile_rx::readDeviceState();
    Q_EMIT owner->deviceStateChanged(device.thermalStatus);
    const mobile_rx::SafetyStep step = mobile_rx::safetyStep(device, effectiveDuty, fullDataset, preparing);
    switch (step.action) {
    case mobile_rx::SafetyStep::Action::Nothing:
        return;
    case mobile_rx::SafetyStep::Action::Stop:
        safetyStop(mobile_rx::reasonText(step.reason));
        return;
    case mobile_rx::SafetyStep::Action::LeaveFullDataset: {
        forceLight = true;
        zarn_pool::MiningJob copy;
        {
            // The job is copied because invalidateJob() marks the original invalid. The copy
            // becomes pending again and continues once the light resources are ready.
            std::lock_guard lock(jobMutex);
            copy = job;
        }
        if (copy.valid) {
            invalidateJob();
            pendingJob = copy;
            preparing = true;
            Q_EMIT owner->preparationChanged(true, 0);
            preparation.request(requestId, copy.seed, mobile_rx::Profile(profile), threads, duty, forceLight, mobile);
        }
        return;
    }
    case mobile_rx::SafetyStep::Action::Cap:
        break;
    }
    const int cap = step.duty;
    // The threads read this after each hash, so the lower duty takes effect without a new job or
    // machine.
    effectiveDuty = cap;
    std::shared_ptr<mobile_rx::Resources> current;
    {
        std::lock_guard lock(jobMutex);
        current = resources;
    }
    if (current) {
        Q_EMIT owner->runtimeChanged(fullDataset ? QStringLiteral("full") : QStringLiteral("light"), current->jit,
                                     cap, current->threads, QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Výkon byl snížen kvůli teplotě.")));
    }
}
