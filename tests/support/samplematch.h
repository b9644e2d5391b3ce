#pragma once

#include <QByteArray>

// The share of `expected` found, sample for sample, at its best offset inside `recorded`: the
// offset is where a stretch from one second into `expected` is found.
inline double matchingShare(const QByteArray& recorded, const QByteArray& expected)
{
    const QByteArray probe = expected.mid(8000, 400); // a stretch well inside the speech
    const qsizetype at = recorded.indexOf(probe);
    if (at < 0)
        return 0.0;
    const qsizetype start = at - 8000;
    qsizetype same = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const qsizetype j = start + i;
        if (j >= 0 && j < recorded.size() && recorded[j] == expected[i])
            ++same;
    }
    return double(same) / double(expected.size());
}
