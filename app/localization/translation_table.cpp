/*
 * Loads the translation data from the JSON resource and answers lookups in it. Parsing checks each
 * row as it goes and throws on the first bad one, so a table is either complete or not created at
 * all. The exact rows are read first, because the catalogue differences are checked against them;
 * the pattern rules follow in file order. Lookups then read the finished table without changing
 * it.
 */
#include "localization/translation_table.h"

#include "common/errors.h"
#include "common/json.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

namespace dorvalink::shell {

namespace {

const QString kResourcePath = QStringLiteral(":/translations/translations.json");

// Loops over this list fill the slot given by each enum value, so a language left out here would
// keep an empty text in its slot.
constexpr std::array kLanguages{TranslationLanguage::English, TranslationLanguage::SimplifiedChinese,
                                TranslationLanguage::TraditionalChinese, TranslationLanguage::Japanese};

[[noreturn]] void fail(const QString& what)
{
    throw FormatError(QStringLiteral("Translation data: ") + what);
}

QString requiredText(const Json& row, const char* key)
{
    const Json* member = jsonMember(row, key);
    if (member == nullptr || !member->is_string())
        fail(QStringLiteral("a row lacks the text \"%1\"").arg(QLatin1String(key)));
    QString text = jsonToQString(*member);
    if (text.isEmpty())
        fail(QStringLiteral("a row has an empty \"%1\"").arg(QLatin1String(key)));
    return text;
}

// An absent or null member means none, but one that is present must still be a non-empty string:
// "" fails the load instead of counting as absent.
std::optional<QString> optionalText(const Json& row, const char* key)
{
    const Json* member = jsonMember(row, key);
    if (isAbsentOrNull(member))
        return std::nullopt;
    return requiredText(row, key);
}

TranslationTexts fourTexts(const Json& row)
{
    TranslationTexts texts;
    for (TranslationLanguage language : kLanguages)
        texts.texts[static_cast<int>(language)] = requiredText(row, translationLanguageKey(language));
    return texts;
}

const Json& requiredArray(const Json& root, const char* key)
{
    const Json* member = jsonMember(root, key);
    if (member == nullptr || !member->is_array())
        fail(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    return *member;
}

// The placeholders a row marks as carrying Korean source texts: each a number of one of its groups.
std::vector<int> translatedCaptures(const Json& row, int groups)
{
    const Json* member = jsonMember(row, "translatedCaptures");
    if (isAbsentOrNull(member))
        return {};
    if (!member->is_array())
        fail(QStringLiteral("\"translatedCaptures\" is not a list"));
    std::vector<int> placeholders;
    for (const Json& entry : *member) {
        // Anything but an integer becomes -1 and so fails the range check below. With two groups,
        // 0 and 1 pass, while 2 or the string "1" is refused. The check runs on 64 bits, before
        // the value is narrowed to int.
        const std::int64_t placeholder = entry.is_number_integer() ? entry.get<std::int64_t>() : -1;
        if (placeholder < 0 || placeholder >= groups)
            fail(QStringLiteral("\"translatedCaptures\" names a group the pattern does not have"));
        placeholders.push_back(static_cast<int>(placeholder));
    }
    return placeholders;
}

QRegularExpression compiledPattern(const QString& source)
{
    // Case-sensitive, "^" and "\z" only at the ends of the whole text, "." not crossing line breaks.
    QRegularExpression pattern(source);
    if (!pattern.isValid())
        fail(QStringLiteral("invalid pattern %1: %2").arg(source, pattern.errorString()));
    // Prepares the pattern while loading instead of during a later match.
    pattern.optimize();
    return pattern;
}

} // namespace

const TranslationTable& TranslationTable::instance()
{
    // The lambda runs once, on the first call. If it throws, the static stays uninitialised and
    // the next call tries to load again.
    static const TranslationTable table = [] {
        QFile file(kResourcePath);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("resource %1 is missing").arg(kResourcePath));
        return fromJson(file.readAll());
    }();
    return table;
}

TranslationTable TranslationTable::fromJson(const QByteArray& utf8)
{
    // Kept in a named variable for the whole parse, since the loops below walk its lists by
    // reference.
    const Json root = parseJson(utf8);
    TranslationTable table;

    for (const Json& row : requiredArray(root, "exact")) {
        QString korean = requiredText(row, "ko");
        // QHash::insert would silently replace the earlier row, so a repeated key has to be caught
        // before it.
        if (table.m_exact.contains(korean))
            fail(QStringLiteral("the key \"%1\" appears twice").arg(korean));
        table.m_exact.insert(korean, fourTexts(row));
        // QHash has no dependable order, so the list keeps the order of the file for exactKeys().
        table.m_exactOrder.append(korean);
    }

    for (const Json& row : requiredArray(root, "catalogueDifferences")) {
        QString korean = requiredText(row, "ko");
        if (!table.m_exact.contains(korean))
            fail(QStringLiteral("the catalogue difference \"%1\" has no exact row").arg(korean));
        auto& texts = table.m_catalogueDifferences[korean];
        // A language the row does not give is stored as none, which makes catalogueText use the
        // exact row for it.
        for (TranslationLanguage language : kLanguages)
            texts[static_cast<int>(language)] = optionalText(row, translationLanguageKey(language));
    }

    // File order becomes matching order, so moving a row can change which rule a text meets first.
    for (const Json& row : requiredArray(root, "patterns")) {
        TranslationRule rule;
        rule.pattern = compiledPattern(requiredText(row, "pattern"));
        rule.koreanTemplate = requiredText(row, "ko");
        rule.templates = fourTexts(row);
        rule.englishSingular = optionalText(row, "enOne");
        // Needs the compiled pattern, whose group count is the upper limit for these numbers.
        rule.translatedCaptures = translatedCaptures(row, rule.pattern.captureCount());
        rule.messageName = optionalText(row, "message").value_or(QString());
        table.m_rules.push_back(std::move(rule));
    }
    return table;
}

bool TranslationRule::translatesCapture(int placeholder) const
{
    return std::find(translatedCaptures.begin(), translatedCaptures.end(), placeholder) != translatedCaptures.end();
}

const TranslationTexts* TranslationTable::exact(const QString& korean) const
{
    // The pointer leads into the table's own hash, so it is valid only as long as the table lives.
    // Null means there is no row for the whole text; no pattern is tried here.
    auto found = m_exact.constFind(korean);
    return found == m_exact.constEnd() ? nullptr : &found.value();
}

const TranslationRule* TranslationTable::ruleForMessage(const QString& messageName) const
{
    // A linear search in rule order: if several rules carry the name, the first is returned, and
    // null if none does.
    for (const TranslationRule& rule : m_rules) {
        if (rule.messageName == messageName)
            return &rule;
    }
    return nullptr;
}

std::optional<QString> TranslationTable::catalogueText(const QString& korean,
                                                       TranslationLanguage language) const
{
    auto difference = m_catalogueDifferences.constFind(korean);
    // The choice is made per language. If a difference row gives only "en", English returns that
    // text, while Japanese finds an empty slot and falls through to the exact row.
    if (difference != m_catalogueDifferences.constEnd()) {
        if (const auto& text = difference.value()[static_cast<int>(language)])
            return *text;
    }
    if (const TranslationTexts* texts = exact(korean))
        return texts->in(language);
    return std::nullopt;
}

} // namespace dorvalink::shell
