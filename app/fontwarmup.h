#pragma once

#include <future>

// Reads the system's font configuration on a thread of its own while the
// program makes its controllers and loads its window. The window's first
// text would otherwise read it on the GUI thread on the way to the first
// frame: some sixty configuration files and the font caches, about 4 ms.
// Qt's font database then finds the configuration loaded (fontconfig loads
// it once per process, safely from any thread). Where Qt does not read fonts
// through fontconfig, the object does nothing.
class FontWarmup
{
public:
    FontWarmup();
    // Waits for the thread, which has long ended by then.
    ~FontWarmup();

    FontWarmup(const FontWarmup &) = delete;
    FontWarmup &operator=(const FontWarmup &) = delete;

private:
    std::future<void> loaded;
};
