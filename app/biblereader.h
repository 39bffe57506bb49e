#pragma once

#include <QObject>

// Access to the built-in scripture book and the reading place.
class BibleReader : public QObject
{
    Q_OBJECT
public:
    explicit BibleReader(QObject *parent = nullptr);
    ~BibleReader() override;
};
