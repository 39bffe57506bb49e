/*
 * Builds the RandomX cache and, where chosen, the full dataset on a background thread, then hands
 * them to the owner's thread as shared Resources. plan() picks threads, duty and mode from the
 * settings and the device's state; build() carries the plan out, reads the device again between
 * costly steps on mobile and falls back to light mode where it can. Each request or cancel raises
 * a generation counter, and work that finds itself outdated ends without reporting. safetyStep()
 * judges a single device reading by the same memory reserve and heat levels.
 */
#include "randomxpreparation.h"

#include <QMetaObject>

#include <randomx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace mobile_rx {

namespace {

// rx/0's dataset: 34,078,719 items of 64 bytes.
constexpr quint64 rx0DatasetBytes = 2181038016ULL;
// One chunk is 1 MiB of dataset, so the whole takes 2080 chunks. Cancelling, device checks and
// duty pauses happen between chunks, so a larger value makes all three slower to react.
constexpr unsigned long datasetChunk = 16384;

// The estimate for mining from the cache alone: 4 threads need 8 + 320 = 328 MiB.
quint64 lightBytes(int threads)
{
    return quint64(threads) * 2 * mib + 320 * mib;
}

// The estimate with the full dataset: 4 threads need 8 + 2400 = 2408 MiB.
quint64 fullBytes(int threads)
{
    return quint64(threads) * 2 * mib + 2400 * mib;
}

// Free memory above threshold and reserve; false when there is none.
bool headroom(const DeviceState &device, quint64 reserve, quint64 &room)
{
    // The values are unsigned, so each comparison must come before its subtraction, or a shortage
    // would wrap into a huge surplus. With 3000 MiB available, a threshold of 500 and a reserve of
    // 800, room becomes 1700. On failure room is left untouched.
    if (device.availableBytes < device.thresholdBytes)
        return false;
    const quint64 above = device.availableBytes - device.thresholdBytes;
    if (above < reserve)
        return false;
    room = above - reserve;
    return true;
}

bool deviceUnreadable(const DeviceState &device)
{
    return device.totalBytes == 0 || device.availableBytes > device.totalBytes
        || device.thresholdBytes >= device.totalBytes;
}

} // namespace

DeviceState readDeviceState()
{
    return {};
}

QString reasonText(Reason reason)
{
    // There is no default label, so a compiler can warn when a new reason has no text.
    switch (reason) {
    case Reason::NoMemoryInfo:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Údaje o dostupné paměti nejsou k dispozici. Těžba se nespustila."));
    case Reason::MemoryPressure:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Android hlásí nedostatek paměti. Těžba je zastavena."));
    case Reason::NoReserve:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pro RandomX nezbývá dost paměti s rezervou pro systém."));
    case Reason::Overheating:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Android hlásí silné přehřívání. Těžba je zastavena."));
    case Reason::LightForMemory:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pro celý dataset nezbývá dost paměti. Používám light režim."));
    case Reason::LightForHeat:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Android omezuje výkon kvůli teplotě. Používám light režim při 25 %."));
    case Reason::LightForSession:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pro tuto relaci zůstává bezpečnější light režim."));
    case Reason::None:
        break;
    }
    return {};
}

quint64 reserveFor(quint64 totalBytes)
{
    // The tenth takes over above 5 GiB: a 4 GiB device keeps 512 MiB free, an 8 GiB device about
    // 819 MiB.
    return std::max<quint64>(512 * mib, totalBytes / 10);
}

SafetyStep safetyStep(const DeviceState &device, int effectiveDuty, bool fullDataset, bool preparing)
{
    // Heat is judged before memory, so a device in trouble with both reports overheating.
    if (device.thermalStatus > 2)
        return { SafetyStep::Action::Stop, Reason::Overheating, 0 };
    quint64 room = 0;
    if (device.totalBytes == 0 || device.totalBytes < device.availableBytes
        || device.totalBytes <= device.thresholdBytes || device.lowMemory
        || !headroom(device, reserveFor(device.totalBytes), room))
        return { SafetyStep::Action::Stop, Reason::MemoryPressure, 0 };
    int cap = 0;
    if (device.thermalStatus == 2) {
        // A running full dataset is given up at this level. While still preparing only the duty is
        // capped, since build() does its own switch to light mode.
        if (fullDataset && !preparing)
            return { SafetyStep::Action::LeaveFullDataset, Reason::None, 0 };
        cap = 25;
    } else if (device.thermalStatus == 1) {
        cap = 40;
    } else {
        return {};
    }
    // The cap only ever lowers the duty. At thermal status 1 a duty of 60 is cut to 40, while a
    // duty of 30 needs no step.
    if (effectiveDuty <= cap)
        return {};
    return { SafetyStep::Action::Cap, Reason::None, cap };
}

Plan plan(int threads, int duty, int profile, bool forceLight, bool mobile, const DeviceState &device)
{
    Plan result;
    result.threads = std::clamp(threads, 1, 256);
    result.duty = std::clamp(duty, 10, 100);
    result.requiredBytes = lightBytes(result.threads);
    // Off mobile the profile, forceLight and the device state play no part: the clamped threads
    // and duty are used as they are, with no memory check.
    if (!mobile)
        return result;

    // The returned plan keeps the numbers worked out so far; only ok and the reason change.
    const auto fail = [&result](Reason reason) {
        result.ok = false;
        result.reason = reason;
        return result;
    };
    if (deviceUnreadable(device))
        return fail(Reason::NoMemoryInfo);
    if (device.lowMemory)
        return fail(Reason::MemoryPressure);
    if (device.thermalStatus > 2)
        return fail(Reason::Overheating);

    // Profiles 3 and 4 ask for the full dataset, and 4 adds no duty limit of its own. Any unlisted
    // value gets the most careful setting, at most 2 threads and a duty of 35. The limits only
    // lower what the user chose.
    switch (profile) {
    case 1:
        result.duty = std::min(result.duty, 35);
        break;
    case 2:
        result.duty = std::min(result.duty, 60);
        break;
    case 3:
        result.full = true;
        result.duty = std::min(result.duty, 60);
        break;
    case 4:
        result.full = true;
        break;
    default:
        result.threads = std::min(result.threads, 2);
        result.duty = std::min(result.duty, 35);
        break;
    }
    if (forceLight) {
        result.full = false;
        result.duty = std::min(result.duty, 35);
        result.reason = Reason::LightForSession;
    }
    // Placed after forceLight so that heat gives the final reason. Profile 2 with a duty of 80
    // goes to 60, to 35 when light mode is forced, and to 25 here. Status 1 lowers the duty but
    // keeps the full dataset.
    if (device.thermalStatus == 2) {
        result.full = false;
        result.duty = std::min(result.duty, 25);
        result.reason = Reason::LightForHeat;
    } else if (device.thermalStatus == 1) {
        result.duty = std::min(result.duty, 40);
    }
    const quint64 reserve = reserveFor(device.totalBytes);
    quint64 room = 0;
    // With 8 GiB in total, 3000 MiB available and a threshold of 200, the room is about 1981 MiB.
    // That is too little for the 2408 MiB of 4 threads, so the plan turns light instead of
    // failing.
    if (result.full && (!headroom(device, reserve, room) || room < fullBytes(result.threads))) {
        result.full = false;
        result.duty = std::min(result.duty, 35);
        result.reason = Reason::LightForMemory;
    }
    result.requiredBytes = result.full ? fullBytes(result.threads) : lightBytes(result.threads);
    result.reserveBytes = reserve;
    // Checked again because even the light estimate may not fit; NoReserve then replaces a reason
    // set earlier.
    if (!headroom(device, reserve, room) || room < result.requiredBytes)
        return fail(Reason::NoReserve);
    result.budgeted = true;
    return result;
}

// VMs made by createVm() work directly on this memory, so each must be destroyed before the last
// reference to the Resources goes.
Resources::~Resources()
{
    if (dataset)
        randomx_release_dataset(dataset);
    if (cache)
        randomx_release_cache(cache);
}

randomx_vm *Resources::createVm() const
{
    // The caller owns the VM and gets null when RandomX cannot create it. The flags must be final
    // by then: a null dataset is fine only without the full-memory flag.
    return randomx_create_vm(randomx_flags(flags), cache, dataset);
}

class Preparation::Impl
{
public:
    struct Request
    {
        // The internal number compared with latest to tell whether the request is outdated.
        quint64 generation = 0;
        // The caller's own number, handed back unchanged in both callbacks.
        quint64 requestId = 0;
        QByteArray seed;
        Profile profile = Profile::Auto;
        int threads = 1;
        int duty = 100;
        bool forceLight = false;
        bool mobile = false;
    };

    QObject *owner = nullptr;
    Ready ready;
    Progress progress;
    DeviceHook deviceState;
    // Guards pending and hasPending. The stop flag and latest are atomic as well, so build() can
    // test them without the lock, but they are changed under it so that a waiting worker misses no
    // wake-up.
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopFlag{false};
    std::atomic<quint64> latest{0};
    // There is one slot and no queue: a newer request replaces one that has not started.
    Request pending;
    bool hasPending = false;
    // Watches the delivered memory without keeping it alive; used only by the worker thread.
    std::weak_ptr<Resources> lastDelivered;
    std::thread thread;

    bool current(const Request &request) const { return !stopFlag && latest == request.generation; }

    void notify(const Request &request, int percent, const QString &text)
    {
        if (!current(request))
            return;
        // The callback is copied into the queued call and runs on the owner's thread. The request
        // may be replaced before it gets there, so the id lets the receiver recognise an old
        // report.
        QMetaObject::invokeMethod(
            owner, [callback = progress, id = request.requestId, percent, text] { callback(id, percent, text); },
            Qt::QueuedConnection);
    }

    void run();
    std::shared_ptr<Resources> build(const Request &request, QString &text);
};

void Preparation::Impl::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopFlag || hasPending; });
            if (stopFlag) {
                lastDelivered.reset();
                return;
            }
            request = pending;
            hasPending = false;
            // Old and new RandomX memory never coexist: wait until every
            // holder of the previous resources let go.
            while (!lastDelivered.expired() && current(request))
                wake.wait_for(lock, std::chrono::milliseconds(10));
        }
        // The wait above also ends when a newer request or a cancel arrives, and the loop then
        // looks at the slot again. It polls every 10 ms because dropping the last reference wakes
        // nobody.
        if (!current(request))
            continue;
        QString text;
        std::shared_ptr<Resources> result;
        // An exception leaving the thread's function would end the program. Unwinding out of
        // build() has already released what it had allocated.
        try {
            result = build(request, text);
        } catch (const std::exception &) {
            result.reset();
            text = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Příprava RandomX selhala; paměť byla uvolněna."));
        }
        // An outdated result is freed here, and its request gets no ready callback. A failed but
        // current one is reported with null and the reason.
        if (stopFlag || !current(request))
            continue;
        // Recorded before delivery. The queued call holds a reference too, so the next request
        // waits even for resources the owner has not yet received.
        lastDelivered = result;
        QMetaObject::invokeMethod(
            owner, [callback = ready, id = request.requestId, result, text] { callback(id, result, text); },
            Qt::QueuedConnection);
    }
}

// Null means no resources: text then holds the reason, unless the request became outdated, in
// which case run() discards both.
std::shared_ptr<Resources> Preparation::Impl::build(const Request &request, QString &text)
{
    const DeviceState device = deviceState ? deviceState() : DeviceState{};
    Plan chosen
        = plan(request.threads, request.duty, int(request.profile), request.forceLight, request.mobile, device);
    if (!chosen.ok) {
        text = reasonText(chosen.reason);
        return nullptr;
    }
    auto resources = std::make_shared<Resources>();
    resources->full = chosen.full;
    resources->budgeted = chosen.budgeted;
    resources->threads = chosen.threads;
    resources->duty = chosen.duty;
    resources->requiredBytes = chosen.requiredBytes;
    resources->reserveBytes = chosen.reserveBytes;
    resources->reason = chosen.reason;
    text = reasonText(chosen.reason);
    // Changes a plan already copied into the resources. The thread count stays, so for 4 threads
    // the required memory drops from 2408 to 328 MiB.
    const auto toLight = [&resources, &text](int dutyCap, Reason reason) {
        resources->full = false;
        resources->duty = std::min(resources->duty, dutyCap);
        resources->requiredBytes = lightBytes(resources->threads);
        resources->reason = reason;
        text = reasonText(reason);
    };

    notify(request, 0, QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Připravuji RandomX cache…")));
    const unsigned available = randomx_get_flags();
    // Two flag sets are kept: this one is for the VMs, the other for filling the cache.
    unsigned machineFlags = available & RANDOMX_FLAG_HARD_AES;
    unsigned cacheFlags = available & (RANDOMX_FLAG_ARGON2_SSSE3 | RANDOMX_FLAG_ARGON2_AVX2);
    // The JIT is used on mobile only. The secure flag keeps code pages from being writable and
    // executable at once. The cache needs a JIT of its own only to compute the dataset.
    if (request.mobile && (available & RANDOMX_FLAG_JIT)) {
        machineFlags |= RANDOMX_FLAG_JIT | RANDOMX_FLAG_SECURE;
        if (resources->full)
            cacheFlags |= RANDOMX_FLAG_JIT;
    }
    const QString noCache = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "RandomX cache se nepodařilo vytvořit."));
    resources->cache = randomx_alloc_cache(randomx_flags(cacheFlags));
    // A system may refuse the executable memory a JIT needs, so one more attempt is made without
    // it.
    if (!resources->cache && (cacheFlags & RANDOMX_FLAG_JIT)) {
        cacheFlags &= ~unsigned(RANDOMX_FLAG_JIT);
        resources->cache = randomx_alloc_cache(randomx_flags(cacheFlags));
    }
    if (!resources->cache) {
        text = noCache;
        return nullptr;
    }
    if (!current(request))
        return nullptr;
    try {
        randomx_init_cache(resources->cache, request.seed.constData(), size_t(request.seed.size()));
    } catch (const std::exception &) {
        // Without a JIT there is nothing left to give up, so the exception goes on to run(), which
        // reports the failure.
        if (!(cacheFlags & RANDOMX_FLAG_JIT))
            throw;
        randomx_release_cache(resources->cache);
        // Set to null at once, or an early return below would make the destructor release the
        // cache a second time.
        resources->cache = nullptr;
        if (!current(request))
            return nullptr;
        cacheFlags &= ~unsigned(RANDOMX_FLAG_JIT);
        resources->cache = randomx_alloc_cache(randomx_flags(cacheFlags));
        if (!resources->cache) {
            text = noCache;
            return nullptr;
        }
        randomx_init_cache(resources->cache, request.seed.constData(), size_t(request.seed.size()));
    }
    if (!current(request))
        return nullptr;

    if (request.mobile) {
        const DeviceState again = deviceState ? deviceState() : DeviceState{};
        // The cache is allocated by now and already missing from the free memory, so its 256 MiB
        // are taken off: for 4 threads 72 MiB remain in light mode and 2152 MiB with the dataset.
        quint64 stillNeeded = resources->requiredBytes - 256 * mib;
        if (again.thermalStatus == 2) {
            toLight(25, Reason::LightForHeat);
            // The same remainder for light mode: 4 threads need 8 + 64 = 72 MiB, which equals 328
            // - 256.
            stillNeeded = quint64(resources->threads) * 2 * mib + 64 * mib;
        }
        quint64 room = 0;
        if (deviceUnreadable(again) || again.lowMemory || again.thresholdBytes > again.availableBytes
            || !headroom(again, reserveFor(again.totalBytes), room) || again.thermalStatus > 2 || room < stillNeeded) {
            text = reasonText(again.thermalStatus > 2 ? Reason::Overheating : Reason::MemoryPressure);
            return nullptr;
        }
    }

    if (resources->full) {
        const unsigned long items = randomx_dataset_item_count();
        // Stops when the linked library is built with dataset parameters other than those of rx/0,
        // since its hashes would not match.
        if (quint64(items) * 64 != rx0DatasetBytes) {
            text = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Parametry RandomX datasetu neodpovídají rx/0."));
            return nullptr;
        }
        resources->dataset = randomx_alloc_dataset(RANDOMX_FLAG_DEFAULT);
        if (!resources->dataset) {
            // A failed allocation is no reason to give up: the finished cache is enough for light
            // mode.
            toLight(35, Reason::LightForMemory);
        } else {
            const QString datasetText = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Připravuji celý RandomX dataset…"));
            notify(request, 5, datasetText);
            auto lastCheck = std::chrono::steady_clock::now();
            int lastPercent = -1;
            for (unsigned long start = 0; start < items; start += datasetChunk) {
                if (!current(request))
                    return nullptr;
                const unsigned long n = std::min(datasetChunk, items - start);
                const auto t0 = std::chrono::steady_clock::now();
                randomx_init_dataset(resources->dataset, resources->cache, start, n);
                const auto t1 = std::chrono::steady_clock::now();
                // Reads the device about twice a second at most, however fast the chunks are.
                if (request.mobile && t1 - lastCheck > std::chrono::nanoseconds(499999999)) {
                    const DeviceState state = deviceState ? deviceState() : DeviceState{};
                    quint64 room = 0;
                    if (deviceUnreadable(state) || state.lowMemory || state.thresholdBytes > state.availableBytes
                        || !headroom(state, reserveFor(state.totalBytes), room)) {
                        text = reasonText(state.thermalStatus > 2 ? Reason::Overheating : Reason::MemoryPressure);
                        return nullptr;
                    }
                    if (state.thermalStatus > 2) {
                        text = reasonText(Reason::Overheating);
                        return nullptr;
                    }
                    lastCheck = t1;
                    if (state.thermalStatus == 2) {
                        // The dataset is dropped but the cache stays, so preparation goes on in
                        // light mode instead of failing. Its full size is free again before any VM
                        // is made.
                        randomx_release_dataset(resources->dataset);
                        resources->dataset = nullptr;
                        toLight(25, Reason::LightForHeat);
                        notify(request, 99, text);
                        break;
                    }
                }
                // Maps the chunks to the range from 5 to 99: half of the items gives 47 + 5 = 52.
                // The value 100 is kept for the finished VM check.
                const int percent = int(quint64(start + n) * 94 / items + 5);
                if (percent != lastPercent)
                    notify(request, percent, datasetText);
                lastPercent = percent;
                // Preparation keeps to the duty as well. At a duty of 25 a chunk that took 40 ms
                // is followed by 40 * 75 / 25 = 120 ms of rest, so work fills a quarter of the
                // time. plan() keeps the duty at 10 or more, so the division is sound.
                if (resources->duty != 100) {
                    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0);
                    const auto pause = spent * (100 - resources->duty) / resources->duty;
                    std::unique_lock lock(mutex);
                    // Waits on the condition variable instead of sleeping, so a cancel, a new
                    // request or the destructor ends the pause at once.
                    wake.wait_until(lock, std::chrono::steady_clock::now() + pause,
                                    [this, &request] { return !current(request); });
                }
            }
            // The loop may have given the dataset up because of heat; a VM with this flag cannot
            // work without one.
            if (resources->dataset)
                machineFlags |= RANDOMX_FLAG_FULL_MEM;
        }
    }

    if (!current(request))
        return nullptr;
    resources->flags = machineFlags;
    // A trial VM shows whether the flags work on this machine before the resources are handed out.
    // If the JIT is refused, the interpreter is tried, and the flags that succeeded are the ones
    // createVm() uses later.
    randomx_vm *probe = resources->createVm();
    if (!probe && (machineFlags & RANDOMX_FLAG_JIT)) {
        resources->flags = machineFlags & ~unsigned(RANDOMX_FLAG_JIT | RANDOMX_FLAG_SECURE);
        probe = resources->createVm();
    }
    if (!probe) {
        text = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "RandomX VM se nepodařilo vytvořit."));
        return nullptr;
    }
    randomx_destroy_vm(probe);
    resources->jit = resources->flags & RANDOMX_FLAG_JIT;
    // Appended on a new line, so a light-mode reason already in the text is kept.
    if (request.mobile && !resources->jit) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "JIT není dostupné. Používám interpretovaný výpočet."));
    }
    // Queued before run() queues the ready callback to the same owner, so the progress report
    // arrives first.
    notify(request, 100, QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "RandomX je připraven.")));
    return resources;
}

Preparation::Preparation(QObject *owner, Ready ready, Progress progress, DeviceHook deviceState)
    : d(std::make_unique<Impl>())
{
    d->owner = owner;
    d->ready = std::move(ready);
    d->progress = std::move(progress);
    d->deviceState = std::move(deviceState);
    // Started last, because the worker reads the callbacks and the owner without a lock.
    d->thread = std::thread([impl = d.get()] { impl->run(); });
}

Preparation::~Preparation()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopFlag = true;
        d->hasPending = false;
        // Makes a build in progress outdated, so it ends at its next check.
        ++d->latest;
    }
    d->wake.notify_all();
    // The thread uses the Impl through a plain pointer, so it must end before d is freed. A
    // RandomX call already running cannot be interrupted, and the destructor waits for it.
    d->thread.join();
}

void Preparation::request(quint64 requestId, const QByteArray &seed, Profile profile, int threads, int duty,
                          bool forceLight, bool mobile)
{
    {
        std::lock_guard lock(d->mutex);
        // Raising the counter also outdates the request being built, which then ends at its next
        // check without a callback.
        const quint64 generation = ++d->latest;
        d->pending = {generation, requestId, seed, profile, threads, duty, forceLight, mobile};
        d->hasPending = true;
    }
    d->wake.notify_all();
}

void Preparation::cancel()
{
    {
        std::lock_guard lock(d->mutex);
        // A callback already queued to the owner still arrives; its request id is what marks it as
        // old.
        ++d->latest;
        d->hasPending = false;
    }
    d->wake.notify_all();
}

} // namespace mobile_rx
