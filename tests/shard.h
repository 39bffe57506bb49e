#pragma once

// One share of a long test binary's cases. CTest runs the shares of such a
// test (registered with SHARDS n) as separate entries side by side; each
// runs the cases whose position, counted over every test function and data
// row in the order QtTest runs them, falls to it. A test opts in with
//
//     void TstThing::init()
//     {
//         if (!zarn_test::inThisShard())
//             QSKIP("run by another shard of this test");
//         ...
//     }
//
// Counting positions instead of listing functions keeps every new case in
// exactly one share.

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

namespace zarn_test {

struct Shard
{
    int index = 0; // from 0
    int count = 1;
};

// "k/n" with 1 <= k <= n; anything else runs every case.
inline Shard parseShard(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('/');
    if (parts.size() != 2)
        return {};
    bool indexOk = false;
    bool countOk = false;
    const int index = parts.at(0).toInt(&indexOk);
    const int count = parts.at(1).toInt(&countOk);
    if (!indexOk || !countOk || count < 1 || index < 1 || index > count)
        return {};
    return { index - 1, count };
}

// Call once per case, from init().
inline bool inThisShard()
{
    static const Shard shard = parseShard(qgetenv("ZARN_TEST_SHARD"));
    static int position = -1;
    ++position;
    return position % shard.count == shard.index;
}

} // namespace zarn_test
