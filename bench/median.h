#pragma once

#include <QList>

#include <algorithm>

// The middle value of the runs of a benchmark (the upper one of an even
// count); 0 when there were none.
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}
