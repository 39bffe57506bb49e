#pragma once

#include <QString>

class QQuickWindow;

namespace zarn_app {

// Drives the window through the book and checks its layout at one width,
// then ends the event loop with 0 (all checks passed) or 1.
void startLayoutSelfTest(QQuickWindow *window, int width, const QString &capturePrefix);

} // namespace zarn_app
