// The start-up benchmark's baselines: a bare Qt Quick window of the book
// window's size with one Rectangle, loaded by a QML engine as the program
// loads its own. Built a second time with ZARN_BARE_WITH_TEXT
// (bench_startup_text): the same window with one line of text, so that it
// pays what any window that shows text pays on its way to the first frame:
// reading the font configuration, matching a font and drawing its glyphs.

#include "firstframe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    QByteArray window = "import QtQuick\n"
                        "Window {\n"
                        "    width: 1180; height: 780; visible: true; color: \"#191311\"\n"
                        "    Rectangle { anchors.fill: parent; anchors.margins: 26; color: \"#572921\" }\n";
#ifdef ZARN_BARE_WITH_TEXT
    window += "    Text { anchors.centerIn: parent; text: \"Hashrate s tebou.\"; color: \"#ba9c7a\" }\n";
#endif
    engine.loadData(window + "}\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    zarn_bench::reportFirstFrame(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}
