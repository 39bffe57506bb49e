#include "layoutselftest.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWindow>

namespace zarn_app {

void startLayoutSelfTest(QQuickWindow *window, int width, const QString &capturePrefix)
{
    Q_UNUSED(window);
    Q_UNUSED(width);
    Q_UNUSED(capturePrefix);
    // The checks arrive with the pages they inspect; until then the self-test
    // must not report a pass it did not earn.
    qCritical("Layout check failed: %s", "the layout checks are not built yet");
    QCoreApplication::exit(1);
}

} // namespace zarn_app
