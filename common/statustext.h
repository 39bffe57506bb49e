#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <concepts>
#include <memory>

// A line of text that follows the interface language: kept as its Czech source text (a translation context and a
// source marked with QT_TR_NOOP, QT_TRANSLATE_NOOP or a controller's trStatus) with its arguments, and translated
// whenever it is read, so that a status made before a change of language reads in the new one. Numbers are formatted
// when the text is read, in the form of the language of that moment; text from outside the program (a server's
// message, a file name, an error of the system) is kept as given and never translated.
//
// Arguments fill the placeholders in one pass, the lowest placeholder number first, as QString's multi-argument
// arg() does: a "%1" inside an argument stays as it is.
class StatusText
{
public:
    StatusText() = default;
    // n as in QCoreApplication::translate: the count for the plural forms of "%n".
    StatusText(const char *context, const char *source, int n = -1);
    // Text from outside, or already in its final form: shown as given.
    static StatusText verbatim(const QString &text);

    // Text from outside, kept as given.
    StatusText arg(const QString &text) const;
    // A value that each reading writes anew with rewrite (an amount in the form of the language, say).
    StatusText arg(const QString &value, QString (*rewrite)(const QString &)) const;
    // A part that is itself translated when read.
    StatusText arg(const StatusText &text) const;
    // A whole number: plain digits for "%1", the language's grouping for "%L1".
    template<std::integral Number>
        requires(!std::same_as<Number, bool> && !std::same_as<Number, char>)
    StatusText arg(Number number) const
    {
        return withNumber(static_cast<qlonglong>(number));
    }
    // A decimal number, always with the decimal sign of the language (format and precision as QLocale::toString).
    StatusText arg(double number, char format = 'g', int precision = 6) const;

    // This text followed by another (a translated sentence and an outside detail, say).
    StatusText operator+(const StatusText &other) const;
    StatusText operator+(const QString &outside) const;
    StatusText &operator+=(const StatusText &other) { return *this = *this + other; }
    StatusText &operator+=(const QString &outside) { return *this = *this + outside; }

    // The text in the language installed now.
    QString toString() const;
    bool isEmpty() const;
    void clear() { *this = StatusText(); }

    friend bool operator==(const StatusText &a, const StatusText &b);

private:
    struct Argument
    {
        enum class Kind { Outside, Translated, Integer, Decimal };
        Kind kind = Kind::Outside;
        QString text;
        QString (*rewrite)(const QString &) = nullptr;
        std::shared_ptr<const StatusText> translated;
        qlonglong integer = 0;
        double decimal = 0;
        char format = 'g';
        int precision = 6;
        bool operator==(const Argument &other) const;
    };

    StatusText withNumber(qlonglong number) const;
    StatusText with(Argument argument) const;
    QString fill(const QString &pattern) const;

    // An empty context: source is already final (outside text, or the joining pattern of operator+).
    QByteArray context;
    QByteArray source;
    QString outside;
    int count = -1;
    QList<Argument> arguments;
};

Q_DECLARE_METATYPE(StatusText)
