/*
 * Runs fontconfig's initialisation on another thread and joins it on destruction; without
 * fontconfig the future stays empty.
 */
#include "fontwarmup.h"

#ifdef ZARN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmup::FontWarmup()
{
#ifdef ZARN_HAVE_FONTCONFIG
    loaded = std::async(std::launch::async, [] { FcInit(); });
#endif
}

FontWarmup::~FontWarmup()
{
    if (loaded.valid())
        loaded.wait();
}
