#pragma once

// The values of the PDF object model as the app's own reader and writer see them. Names, strings and keys
// hold the file's bytes one character per byte (Latin-1), so they are kept as byte strings, never decoded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace dorvalink::engine {

class PdfValue;

// A name without its leading slash, with its number-sign escapes decoded.
struct PdfName {
    std::string text;
    bool operator==(const PdfName&) const = default;
};

// A literal or hexadecimal string kept verbatim with its delimiters: it is written back unchanged.
struct PdfRawString {
    std::string text;
    bool operator==(const PdfRawString&) const = default;
};

struct PdfRef {
    std::int64_t number = 0;
    std::int64_t generation = 0;
    bool operator==(const PdfRef&) const = default;
};

struct PdfRefHash {
    std::size_t operator()(const PdfRef& ref) const noexcept
    {
        return std::hash<std::int64_t>()(ref.number) * 31 + std::hash<std::int64_t>()(ref.generation);
    }
};

using PdfArray = std::vector<PdfValue>;

// A dictionary that keeps the order of its keys: replacing a value keeps its place, a new key goes last.
// Large dictionaries get a hash index so that a file with many keys cannot make lookups quadratic.
class PdfDictionary {
public:
    using Entry = std::pair<std::string, PdfValue>;

    PdfDictionary();
    PdfDictionary(const PdfDictionary& other);
    PdfDictionary(PdfDictionary&& other) noexcept;
    PdfDictionary& operator=(const PdfDictionary& other);
    PdfDictionary& operator=(PdfDictionary&& other) noexcept;
    ~PdfDictionary();

    std::size_t size() const;
    bool empty() const;
    const std::vector<Entry>& entries() const;

    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The value under `key`, or null when there is none.
    const PdfValue* find(std::string_view key) const;
    // The value under `key` unless it is missing or null: a null entry means the same as no entry.
    const PdfValue* findPresent(std::string_view key) const;
    // The value under `key`, or a null value that lives as long as the program.
    const PdfValue& get(std::string_view key) const;
    void set(std::string key, PdfValue value);
    void remove(std::string_view key);

    bool operator==(const PdfDictionary& other) const;

private:
    std::ptrdiff_t indexOf(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> m_entries;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> m_index;
};

class PdfValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, PdfName, PdfRawString, PdfArray,
                                 PdfDictionary, PdfRef>;

    PdfValue() = default;
    PdfValue(std::nullptr_t) {}
    PdfValue(bool value) : m_storage(value) {}
    PdfValue(std::int64_t value) : m_storage(value) {}
    PdfValue(int value) : m_storage(std::int64_t(value)) {}
    PdfValue(double value) : m_storage(value) {}
    PdfValue(PdfName value) : m_storage(std::move(value)) {}
    PdfValue(PdfRawString value) : m_storage(std::move(value)) {}
    PdfValue(PdfArray value) : m_storage(std::move(value)) {}
    PdfValue(PdfDictionary value) : m_storage(std::move(value)) {}
    PdfValue(PdfRef value) : m_storage(value) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_storage); }
    bool isBool() const { return std::holds_alternative<bool>(m_storage); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_storage); }
    bool isReal() const { return std::holds_alternative<double>(m_storage); }
    bool isName() const { return std::holds_alternative<PdfName>(m_storage); }
    bool isRawString() const { return std::holds_alternative<PdfRawString>(m_storage); }
    bool isArray() const { return std::holds_alternative<PdfArray>(m_storage); }
    bool isDictionary() const { return std::holds_alternative<PdfDictionary>(m_storage); }
    bool isRef() const { return std::holds_alternative<PdfRef>(m_storage); }
    // True when the value is the name `text`.
    bool isName(std::string_view text) const { return isName() && asName().text == text; }

    bool asBool() const { return std::get<bool>(m_storage); }
    std::int64_t asInteger() const { return std::get<std::int64_t>(m_storage); }
    double asReal() const { return std::get<double>(m_storage); }
    const PdfName& asName() const { return std::get<PdfName>(m_storage); }
    const PdfRawString& asRawString() const { return std::get<PdfRawString>(m_storage); }
    const PdfArray& asArray() const { return std::get<PdfArray>(m_storage); }
    const PdfDictionary& asDictionary() const { return std::get<PdfDictionary>(m_storage); }
    const PdfRef& asRef() const { return std::get<PdfRef>(m_storage); }

    const Storage& storage() const { return m_storage; }
    bool operator==(const PdfValue&) const = default;

private:
    Storage m_storage;
};

// Defined once PdfValue is complete: the entries' pairs need it.
inline std::size_t PdfDictionary::size() const { return m_entries.size(); }
inline bool PdfDictionary::empty() const { return m_entries.empty(); }
inline const std::vector<PdfDictionary::Entry>& PdfDictionary::entries() const { return m_entries; }

inline const PdfValue& PdfDictionary::get(std::string_view key) const
{
    static const PdfValue none;
    const PdfValue* value = find(key);
    return value ? *value : none;
}

} // namespace dorvalink::engine
