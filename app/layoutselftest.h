#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

namespace zarn_app {

// Logs "Layout check failed: <what>" at critical level when ok is false and
// returns ok, so that the caller can fold it into its result.
bool require(bool ok, const char *what);

// The first item named name in the visual tree below root (root included),
// depth first in child order; null when none. Unlike the window's object
// search it sees only what is really placed on the page: the items of a
// Repeater, and not the pages a Loader has already let go.
QQuickItem *findVisualItem(QQuickItem *root, const QString &name);

// The last step: walks the opened book through its chapters, checks every
// page and ends the event loop with 0 (all passed, book closed again) or 1.
void checkPages(QQuickWindow *window, int width, const QString &prefix);

// Drives the window through the book and checks its layout at one width,
// then ends the event loop with 0 (all checks passed) or 1. With a non-empty
// capturePrefix it saves the closed cover, the opened book and the own-node
// chapter as capturePrefix + "-closed.png", "-open.png" and "-node.png".
void startLayoutSelfTest(QQuickWindow *window, int width, const QString &capturePrefix);

} // namespace zarn_app
