#pragma once

#include <QHash>
#include <QList>

#include <algorithm>
#include <functional>

// The edits that turn one list into another, matched by key, so a view keeps
// its rows (and the reader's place) when only a few records changed. Removals
// come first, from the last row back, in the old list's rows; inserts and
// updates follow in ascending rows of the new list. A record that moved is
// removed and inserted again.
struct ListEdit
{
    enum class Kind { Remove, Insert, Update };
    Kind kind;
    qsizetype row;
    qsizetype count;

    bool operator==(const ListEdit &) const = default;
};

// Keeps (sets to -1 all others) the longest strictly ascending run of the
// values that are not -1: the records that can stay where they are.
inline void keepLongestAscending(QList<qsizetype> &values)
{
    QList<qsizetype> tails; // tails[k]: index of the smallest end of a run of k + 1
    QList<qsizetype> previous(values.size(), -1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i) < 0)
            continue;
        const auto place = std::lower_bound(tails.cbegin(), tails.cend(), values.at(i),
            [&](qsizetype index, qsizetype value) { return values.at(index) < value; });
        const qsizetype length = place - tails.cbegin();
        previous[i] = length > 0 ? tails.at(length - 1) : -1;
        if (length == tails.size())
            tails.append(i);
        else
            tails[length] = i;
    }
    QList<bool> kept(values.size(), false);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        kept[i] = true;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!kept.at(i))
            values[i] = -1;
    }
}

template <typename Record, typename KeyOf>
QList<ListEdit> diffByKey(const QList<Record> &before, const QList<Record> &after, KeyOf keyOf)
{
    using Key = std::decay_t<std::invoke_result_t<KeyOf &, const Record &>>;
    QHash<Key, qsizetype> afterRows;
    afterRows.reserve(after.size());
    for (qsizetype row = 0; row < after.size(); ++row)
        afterRows.insert(std::invoke(keyOf, after.at(row)), row);

    // Each record's row in the new list; the longest run of them that ascends
    // stays in place, every other record is removed (and inserted again when
    // it only moved).
    QList<qsizetype> keptAt(before.size(), -1);
    for (qsizetype row = 0; row < before.size(); ++row) {
        const auto found = afterRows.constFind(std::invoke(keyOf, before.at(row)));
        if (found != afterRows.cend())
            keptAt[row] = *found;
    }
    keepLongestAscending(keptAt);

    QList<ListEdit> edits;
    for (qsizetype row = before.size() - 1; row >= 0; --row) {
        if (keptAt.at(row) >= 0)
            continue;
        qsizetype first = row;
        while (first > 0 && keptAt.at(first - 1) < 0)
            --first;
        edits.append({ ListEdit::Kind::Remove, first, row - first + 1 });
        row = first;
    }

    qsizetype kept = 0; // the next kept record of the old list
    while (kept < before.size() && keptAt.at(kept) < 0)
        ++kept;
    for (qsizetype row = 0; row < after.size();) {
        if (kept < before.size() && keptAt.at(kept) == row) {
            if (!(before.at(kept) == after.at(row)))
                edits.append({ ListEdit::Kind::Update, row, 1 });
            ++row;
            do
                ++kept;
            while (kept < before.size() && keptAt.at(kept) < 0);
            continue;
        }
        const qsizetype next = kept < before.size() ? keptAt.at(kept) : after.size();
        edits.append({ ListEdit::Kind::Insert, row, next - row });
        row = next;
    }
    return edits;
}
