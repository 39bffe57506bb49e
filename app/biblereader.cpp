#include "biblereader.h"

BibleReader::BibleReader(QObject *parent)
    : QObject(parent)
{
}

BibleReader::~BibleReader() = default;
