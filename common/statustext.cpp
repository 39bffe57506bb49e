/*
 * Builds texts as recipes and renders them on demand. Each arg() or withNumber() call returns a
 * copy with one more argument at the end of its list, whatever its kind; toString() then picks the
 * pattern, translated or as given, and fill() puts the arguments into it, calling toString() again
 * for nested texts. No rendered string is stored, so each reading uses the translation and default
 * locale of that moment. Equality compares the recipes, not the rendered strings.
 */
#include "common/statustext.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace {
// A text handed on in a QVariant (a signal's argument in a QSignalSpy, a property read by QML) reads as its string.
void registerConversion()
{
    QMetaType::registerConverter<StatusText, QString>(&StatusText::toString);
}
} // namespace
// Runs at static initialisation, so the conversion needs no explicit setup call.
Q_CONSTRUCTOR_FUNCTION(registerConversion)

StatusText::StatusText(const char *context, const char *source, int n) : context(context), source(source), count(n)
{ }

StatusText StatusText::verbatim(const QString &text)
{
    StatusText result;
    result.outside = text;
    return result;
}

StatusText StatusText::arg(const QString &text) const
{
    Argument argument;
    argument.text = text;
    return with(std::move(argument));
}

StatusText StatusText::arg(const QString &value, QString (*rewrite)(const QString &)) const
{
    Argument argument;
    argument.text = value;
    argument.rewrite = rewrite;
    return with(std::move(argument));
}

StatusText StatusText::arg(const StatusText &text) const
{
    Argument argument;
    argument.kind = Argument::Kind::Translated;
    // Argument is a part of StatusText and cannot hold one by value; a pointer to const lets
    // copies share the nested text.
    argument.translated = std::make_shared<const StatusText>(text);
    return with(std::move(argument));
}

StatusText StatusText::withNumber(qlonglong number) const
{
    Argument argument;
    argument.kind = Argument::Kind::Integer;
    argument.integer = number;
    return with(std::move(argument));
}

StatusText StatusText::arg(double number, char format, int precision) const
{
    Argument argument;
    argument.kind = Argument::Kind::Decimal;
    argument.decimal = number;
    argument.format = format;
    argument.precision = precision;
    return with(std::move(argument));
}

StatusText StatusText::with(Argument argument) const
{
    StatusText result = *this;
    result.arguments.append(std::move(argument));
    return result;
}

StatusText StatusText::operator+(const StatusText &other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    StatusText joined;
    // With no context the pattern is not looked up for translation. Nesting both sides keeps their
    // placeholders apart: "a %1" and "b %1" each fill from their own arguments.
    joined.source = QByteArrayLiteral("%1%2");
    return joined.arg(*this).arg(other);
}

StatusText StatusText::operator+(const QString &outside) const
{
    return *this + verbatim(outside);
}

QString StatusText::toString() const
{
    QString pattern;
    if (!context.isEmpty())
        pattern = QCoreApplication::translate(context.constData(), source.constData(), nullptr, count);
    else if (!source.isEmpty())
        pattern = QString::fromUtf8(source);
    else
        pattern = outside;
    // Without arguments, anything in the pattern that looks like a placeholder stays untouched.
    return arguments.isEmpty() ? pattern : fill(pattern);
}

bool StatusText::isEmpty() const
{
    return source.isEmpty() && outside.isEmpty();
}

QString StatusText::fill(const QString &pattern) const
{
    struct Place
    {
        qsizetype start;
        qsizetype length;
        int number;
        bool localized;
    };
    QList<Place> places;
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern.at(i) != u'%')
            continue;
        qsizetype digits = i + 1;
        const bool localized = pattern.at(digits) == u'L';
        if (localized)
            ++digits;
        int number = 0;
        qsizetype end = digits;
        // Two digits at most: "%123" is placeholder 12 followed by a plain 3.
        while (end < pattern.size() && end - digits < 2 && pattern.at(end).isDigit()) {
            number = number * 10 + pattern.at(end).digitValue();
            ++end;
        }
        if (end == digits || number == 0)
            continue;
        places.append({ i, end - i, number, localized });
        // The loop's own increment then lands on the first character after the placeholder.
        i = end - 1;
    }
    // The lowest placeholder number takes the first argument, the next higher number the second, and so on.
    QList<int> numbers;
    for (const Place &place : std::as_const(places))
        numbers.append(place.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    const QLocale locale;
    QString result;
    qsizetype copied = 0;
    for (const Place &place : std::as_const(places)) {
        // The rank of the number, not the number itself, picks the argument: for "%3 %1" the list
        // is 1, 3, so %3 takes the second argument and %1 the first.
        const qsizetype index = numbers.indexOf(place.number);
        // The copied position does not move here, so a placeholder with no argument left goes out
        // as plain text with the next stretch.
        if (index >= arguments.size())
            continue;
        const Argument &argument = arguments.at(index);
        result += QStringView(pattern).mid(copied, place.start - copied);
        switch (argument.kind) {
        case Argument::Kind::Outside:
            result += argument.rewrite ? argument.rewrite(argument.text) : argument.text;
            break;
        case Argument::Kind::Translated:
            result += argument.translated->toString();
            break;
        case Argument::Kind::Integer:
            result += place.localized ? locale.toString(argument.integer) : QString::number(argument.integer);
            break;
        case Argument::Kind::Decimal:
            result += locale.toString(argument.decimal, argument.format, argument.precision);
            break;
        }
        copied = place.start + place.length;
    }
    result += QStringView(pattern).mid(copied);
    return result;
}

bool StatusText::Argument::operator==(const Argument &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::Outside:
        return text == other.text && rewrite == other.rewrite;
    case Kind::Translated:
        // Compares the nested texts by content, since equal texts may sit behind different
        // pointers.
        return *translated == *other.translated;
    case Kind::Integer:
        return integer == other.integer;
    case Kind::Decimal:
        return decimal == other.decimal && format == other.format && precision == other.precision;
    }
    return false;
}

bool operator==(const StatusText &a, const StatusText &b)
{
    // A verbatim text differs from a translated one even when both read the same now.
    return a.context == b.context && a.source == b.source && a.outside == b.outside && a.count == b.count
        && a.arguments == b.arguments;
}
