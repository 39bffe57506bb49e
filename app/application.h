#pragma once

#include <QString>

class QObject;
class QQmlApplicationEngine;

namespace zarn_app {

// Watches the composition root at work; the program passes none. Tests use it
// to see the order of construction, publication and teardown and to reach
// the objects once the window is loaded.
class ApplicationObserver
{
public:
    virtual ~ApplicationObserver() = default;
    // After each object of main's frame was constructed.
    virtual void constructed(QObject *object, const QString &name) = 0;
    // After each root-context property was set.
    virtual void published(const QString &name) = 0;
    // After the QML load, before the event loop; exitCode stays as it is to
    // run the loop, or the observer ends it itself.
    virtual void loaded(QQmlApplicationEngine &engine) = 0;
};

// The whole program: identity, command line, data directory, construction,
// wiring, publication, QML load, start-up actions, event loop and teardown.
int run(int argc, char **argv, ApplicationObserver *observer = nullptr);

} // namespace zarn_app
