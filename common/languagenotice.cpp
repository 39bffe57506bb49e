/*
 * Keeps one shared notice object and emits its language signal.
 */
#include "common/languagenotice.h"

LanguageNotice &LanguageNotice::instance()
{
    static LanguageNotice notice;
    return notice;
}

void LanguageNotice::announce()
{
    Q_EMIT instance().languageChanged();
}
