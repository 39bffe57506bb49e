// The start-up benchmark's baseline: a bare Qt Quick window of the book
// window's size with one Rectangle, loaded by a QML engine as the program
// loads its own.

#include "firstframe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window {\n"
                    "    width: 1180; height: 780; visible: true; color: \"#191311\"\n"
                    "    Rectangle { anchors.fill: parent; anchors.margins: 26; color: \"#572921\" }\n"
                    "}\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    zarn_bench::reportFirstFrame(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}
