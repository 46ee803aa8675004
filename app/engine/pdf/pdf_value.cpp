#include "engine/pdf/pdf_value.h"

namespace dorvalink::engine {
namespace {

// Below this size a linear search is faster than hashing; above it the index keeps lookups constant.
constexpr std::size_t kIndexThreshold = 8;

} // namespace

PdfDictionary::PdfDictionary() = default;
PdfDictionary::PdfDictionary(PdfDictionary&& other) noexcept = default;
PdfDictionary& PdfDictionary::operator=(PdfDictionary&& other) noexcept = default;
PdfDictionary::~PdfDictionary() = default;

PdfDictionary::PdfDictionary(const PdfDictionary& other) : m_entries(other.m_entries)
{
    rebuildIndex();
}

PdfDictionary& PdfDictionary::operator=(const PdfDictionary& other)
{
    if (this != &other) {
        m_entries = other.m_entries;
        rebuildIndex();
    }
    return *this;
}

std::ptrdiff_t PdfDictionary::indexOf(std::string_view key) const
{
    if (m_index) {
        const auto found = m_index->find(std::string(key));
        return found == m_index->end() ? -1 : std::ptrdiff_t(found->second);
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key)
            return std::ptrdiff_t(i);
    }
    return -1;
}

void PdfDictionary::rebuildIndex()
{
    if (m_entries.size() <= kIndexThreshold) {
        m_index.reset();
        return;
    }
    m_index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    m_index->reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_index->emplace(m_entries[i].first, i);
}

const PdfValue* PdfDictionary::find(std::string_view key) const
{
    const auto index = indexOf(key);
    return index < 0 ? nullptr : &m_entries[std::size_t(index)].second;
}

const PdfValue* PdfDictionary::findPresent(std::string_view key) const
{
    const PdfValue* value = find(key);
    return value && !value->isNull() ? value : nullptr;
}

void PdfDictionary::set(std::string key, PdfValue value)
{
    const auto index = indexOf(key);
    if (index >= 0) {
        m_entries[std::size_t(index)].second = std::move(value);
        return;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
    if (m_index)
        m_index->emplace(m_entries.back().first, m_entries.size() - 1);
    else if (m_entries.size() > kIndexThreshold)
        rebuildIndex();
}

void PdfDictionary::remove(std::string_view key)
{
    const auto index = indexOf(key);
    if (index < 0)
        return;
    m_entries.erase(m_entries.begin() + index);
    rebuildIndex();
}

bool PdfDictionary::operator==(const PdfDictionary& other) const
{
    return m_entries == other.m_entries;
}

} // namespace dorvalink::engine
