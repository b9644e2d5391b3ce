#pragma once

#include <QTime>
#include <vector>

// What the line type index (0 ... 8) means: level-activated lines keep one recording per
// conversation; continuous lines collect a clock period into one recording, split at the
// period's boundary minutes.
struct LineType
{
    bool continuous = false;
    QTime period;
    std::vector<int> boundaryMinutes;

    static LineType of(int index);
};

inline LineType LineType::of(int index)
{
    const auto every = [](int minutes) {
        std::vector<int> out;
        for (int m = 0; m < 60; m += minutes)
            out.push_back(m);
        return out;
    };
    switch (index) {
    case 1:
        return {true, QTime(0, 5), every(5)};
    case 2:
        return {true, QTime(0, 10), every(10)};
    case 3:
        return {true, QTime(0, 15), every(15)};
    case 4:
        return {true, QTime(0, 30), every(30)};
    case 5:
        return {true, QTime(1, 0), every(60)};
    default:
        return {};
    }
}
