// The start-up benchmark's subject: the program itself, composed by the same
// code as zarn-wallet (zarn_app::run), watched through the composition
// root's observer so that it reports its window's first frame.

#include "application.h"
#include "firstframe.h"

#include <QQmlApplicationEngine>

namespace {

class FrameReporter : public zarn_app::ApplicationObserver
{
public:
    void constructed(QObject *, const QString &) override { }
    void published(const QString &) override { }
    void loaded(QQmlApplicationEngine &engine) override
    {
        zarn_bench::reportFirstFrame(qobject_cast<QQuickWindow *>(engine.rootObjects().value(0)));
    }
};

} // namespace

int main(int argc, char **argv)
{
    FrameReporter reporter;
    return zarn_app::run(argc, argv, &reporter);
}
