#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantMap>

// Access to the built-in scripture book and the reading place. The book comes
// in one edition per interface language, ":/biblia/<language>.json", with its
// pictures beside it; the reading place lives in the settings as
// "bible/readingPlace" (x the section index, y the chapter index).
class BibleReader : public QObject
{
    Q_OBJECT
public:
    explicit BibleReader(QObject *parent = nullptr);
    ~BibleReader() override;

    // The edition of "cs", "en" or "de" (exactly these codes) as a map;
    // an empty map for any other language or an edition that cannot be read.
    // Read anew on every call: the page asks once per language.
    Q_INVOKABLE QVariantMap edition(const QString &language) const;
    // The stored place, (1, 0) when none is stored: the first chapter of the
    // first numbered book, after the preface.
    Q_INVOKABLE QPoint savedPlace() const;
    // Stores the place as given; the page checks the range.
    Q_INVOKABLE void remember(int book, int chapter);
    // "qrc:/biblia/", the base URL of the pictures named in the editions.
    Q_INVOKABLE QString assetBase() const;
};
