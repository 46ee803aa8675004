/*
 * Keeps a flat list of texts and tells attached views exactly which rows changed. Each insertion
 * or removal takes place between the matching begin and end calls, as Qt's model contract
 * requires. Row numbers are clamped to the list beforehand, and a request that touches no row
 * emits nothing.
 */
#include "shell/kit/text_list_model.h"

#include <algorithm>

namespace dorvalink::shell {

// Skips the common start and end, overwrites the overlapping middle rows, then inserts or removes
// the difference. From a, b, c, d to a, x, d, prefix and suffix are both 1 and the middles 2 and
// 1: row 1 becomes x and row 2 is removed.
void TextListModel::setTexts(const QStringList& texts)
{
    const qsizetype oldCount = m_texts.size();
    const qsizetype newCount = texts.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_texts[prefix] == texts[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Stopping short of the prefix keeps a row from being counted twice: from a, a to a, the
    // prefix is 1 and the suffix stays 0.
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_texts[oldCount - 1 - suffix] == texts[newCount - 1 - suffix])
        ++suffix;
    const qsizetype oldMiddle = oldCount - prefix - suffix;
    const qsizetype newMiddle = newCount - prefix - suffix;
    const qsizetype replaced = std::min(oldMiddle, newMiddle);

    for (qsizetype i = 0; i < replaced; ++i)
        m_texts[prefix + i] = texts[prefix + i];
    if (replaced > 0)
        Q_EMIT dataChanged(index(int(prefix)), index(int(prefix + replaced - 1)));

    const qsizetype at = prefix + replaced;
    if (newMiddle > oldMiddle) {
        beginInsertRows({}, int(at), int(at + newMiddle - oldMiddle - 1));
        // Blank rows are made first and filled before endInsertRows, so views find the final texts
        // when they are told of the rows.
        m_texts.insert(at, newMiddle - oldMiddle, QString());
        std::copy(texts.begin() + at, texts.begin() + prefix + newMiddle, m_texts.begin() + at);
        endInsertRows();
    } else if (oldMiddle > newMiddle) {
        beginRemoveRows({}, int(at), int(at + oldMiddle - newMiddle - 1));
        m_texts.remove(at, oldMiddle - newMiddle);
        endRemoveRows();
    }
}

void TextListModel::insertTexts(int first, const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    const int at = std::clamp(first, 0, int(m_texts.size()));
    beginInsertRows({}, at, at + int(texts.size()) - 1);
    m_texts.insert(at, texts.size(), QString());
    std::copy(texts.begin(), texts.end(), m_texts.begin() + at);
    endInsertRows();
}

void TextListModel::removeTexts(int first, int last)
{
    const int from = std::max(first, 0);
    const int to = std::min(last, int(m_texts.size()) - 1);
    if (from > to)
        return;
    beginRemoveRows({}, from, to);
    m_texts.remove(from, to - from + 1);
    endRemoveRows();
}

int TextListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has a count of zero.
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_texts.size())
        return {};
    return m_texts[index.row()];
}

} // namespace dorvalink::shell
