#pragma once

#include <QObject>

// The program's one word that the interface language changed: every StatusText reads differently from now on.
// The preferences announce it after installing the new translation; each controller that shows such texts
// re-emits its own change signal on it, so that the pages read them again.
class LanguageNotice : public QObject
{
    Q_OBJECT
public:
    // Lives until the program ends; use it on the GUI thread only.
    static LanguageNotice &instance();
    static void announce();

Q_SIGNALS:
    void languageChanged();

private:
    LanguageNotice() = default;
};
