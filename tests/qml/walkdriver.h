#pragma once

// Shared by the tests that drive the real program through the book: their
// output lines and the step type of a run.
#include <QMessageLogContext>
#include <QString>

#include <cstdio>
#include <functional>

namespace zarn_walk {

inline void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Messages from QML (bindings, type errors, missing members, imports) and
// from the Qt Quick scene; the wallet's own log lines are other tests' topic.
inline bool fromQml(const QMessageLogContext &context, const QString &message)
{
    const QLatin1String category(context.category ? context.category : "");
    return category == QLatin1String("qml") || category == QLatin1String("js")
        || category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick"))
        || message.contains(QLatin1String(".qml")) || message.contains(QLatin1String("qrc:/"));
}

// A message handler: every warning is printed, QML ones marked, so the
// driver can fail the run on them.
inline void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const QString text = QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message;
    print((fromQml(context, message) ? QStringLiteral("qml warning: ") : QStringLiteral("log: ")) + text);
}

// One step of a run: an action, then a condition that must come true
// within the time limit.
struct Step
{
    QString name;
    std::function<void()> act;
    std::function<bool()> done;
    int limitMs = 5000;
};

} // namespace zarn_walk
