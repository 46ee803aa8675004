#pragma once

// Which rows of a list changed, as a list view repaints them.

#include <algorithm>
#include <optional>
#include <utility>

namespace dorvalink::workspace {

// The rows (first, last) of `after` that differ from `before`: from the first difference to the last row of the
// longer list that is not part of an equal tail; none when both are equal.
template <typename List>
std::optional<std::pair<int, int>> changedRowRange(const List& before, const List& after)
{
    const int shorter = int(std::min(before.size(), after.size()));
    int first = 0;
    while (first < shorter && before.at(first) == after.at(first))
        ++first;
    if (first == shorter && before.size() == after.size())
        return std::nullopt;
    int tail = 0;
    while (tail < shorter - first && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    const int last = int(std::max(before.size(), after.size())) - 1 - tail;
    return std::pair(first, last);
}

} // namespace dorvalink::workspace
