// Qt Quick tests of the book window and its controls. Each tst_*.qml file
// is one CTest entry; every page runs against fakes published under the
// program's real context-property names.
#include "fakecontrollers.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The module lives in the resources, as in the program.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        fakes.publish(engine);
    }

private:
    zarn_qmltest::FakeSet fakes;
};

QUICK_TEST_MAIN_WITH_SETUP(qml, Setup)

#include "tst_qml.moc"
