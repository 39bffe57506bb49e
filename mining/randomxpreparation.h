#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct randomx_cache;
struct randomx_dataset;
struct randomx_vm;

// RandomX memory for a seed, built on a thread of its own. The desktop builds
// a light-mode cache for the interpreter; the full dataset, the JIT compiler
// and the memory and thermal budget belong to a platform that reports its
// device state (the mobile plan).
namespace mobile_rx {

struct DeviceState
{
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;
    quint64 thresholdBytes = 0;
    bool lowMemory = false;
    int thermalStatus = -1; // -1 unknown, else 0 (none) to 6
};

// The desktop reports no device state: zeros and an unknown thermal status.
DeviceState readDeviceState();

enum class Profile { Auto = 0, LightJit = 1, Balanced = 2, Fast = 3, Turbo = 4 };

enum class Reason {
    None = 0,
    NoMemoryInfo = 1,
    MemoryPressure = 2,
    NoReserve = 3,
    Overheating = 4,
    LightForMemory = 5,
    LightForHeat = 6,
    LightForSession = 7,
};

// The Czech source text of a reason; empty for 0 and unknown values.
QString reasonText(Reason reason);

inline constexpr quint64 mib = 1048576;

// What a build will make of a request before it allocates anything.
struct Plan
{
    bool ok = true; // false: reason says why nothing is built
    bool full = false;
    bool budgeted = false;
    int threads = 1;
    int duty = 100;
    quint64 requiredBytes = 0;
    quint64 reserveBytes = 0;
    Reason reason = Reason::None;
};

// The memory kept free for the system: the larger of 512 MiB and a tenth of
// total memory.
quint64 reserveFor(quint64 totalBytes);

Plan plan(int threads, int duty, int profile, bool forceLight, bool mobile, const DeviceState &device);

// What the once-a-second safety check of a mobile session does with the
// device state it just read.
struct SafetyStep
{
    enum class Action {
        Nothing,
        Stop, // end the session with `reason`
        LeaveFullDataset, // prepare the light cache for the current job; nothing else this time
        Cap, // lower the duty to `duty`
    };
    Action action = Action::Nothing;
    Reason reason = Reason::None;
    int duty = 0;
};

// Severe heat (thermal status above 2) or too little memory above the
// platform's threshold and the reserve stops; status 2 leaves a full dataset
// (when no preparation runs) or caps the duty at 25 percent, status 1 caps it
// at 40. A duty at or below its cap is left as it is: the check never raises it.
SafetyStep safetyStep(const DeviceState &device, int effectiveDuty, bool fullDataset, bool preparing);

class Resources
{
public:
    Resources() = default;
    Resources(const Resources &) = delete;
    Resources &operator=(const Resources &) = delete;
    ~Resources();

    // A new machine owned by the caller, or null.
    randomx_vm *createVm() const;

    unsigned flags = 0;
    randomx_cache *cache = nullptr;
    randomx_dataset *dataset = nullptr;
    bool full = false;
    bool budgeted = false;
    int threads = 1;
    int duty = 100;
    quint64 requiredBytes = 0;
    quint64 reserveBytes = 0;
    Reason reason = Reason::None;
    bool jit = false;
};

class Preparation
{
public:
    using Ready = std::function<void(quint64 requestId, std::shared_ptr<Resources> resources, QString text)>;
    using Progress = std::function<void(quint64 requestId, int percent, QString text)>;
    using DeviceHook = std::function<DeviceState()>;

    // The callbacks run in owner's thread, queued there.
    Preparation(QObject *owner, Ready ready, Progress progress, DeviceHook deviceState);
    ~Preparation(); // waits for the step in progress

    // The newest request replaces one not yet taken.
    void request(quint64 requestId, const QByteArray &seed, Profile profile, int threads, int duty, bool forceLight,
                 bool mobile);
    void cancel();

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace mobile_rx
