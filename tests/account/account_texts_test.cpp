// Every text the account screens compose or show reaches the other languages.
#include "account/account_auth.h"
#include "account/account_dialog.h"
#include "localization/korean_translation.h"
#include "localization/language_tags.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;

namespace {

// Covers the composed syllables from U+AC00 to U+D7A3. Single letters (jamo) lie outside that
// range and do not count.
bool containsHangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

} // namespace

TEST(AccountTexts, FailureMessagesAndComposedMessagesAreTranslated)
{
    QStringList korean{
        webAccountPageFailureMessage(),
        u"비밀번호는 변경됐지만 저장된 로그인 정보를 보안 저장소에서 지우지 못했습니다. 다시 시도해주세요."_qs,
        u"가입한 이메일과 비밀번호로 로그인하세요."_qs,
    };
    // Walks the failures by number, so `unavailable` has to stay the last enumerator and the
    // values must have no gaps. A failure added after it would go untested.
    for (int kind = 0; kind <= int(AccountAuthFailure::unavailable); ++kind)
        korean.append(authFailureMessage(AccountAuthFailure(kind)));
    for (const char* tag : {"en", "zh-Hans", "zh-Hant", "ja"}) {
        const QLocale locale = *shell::localeFromTag(QString::fromLatin1(tag));
        for (const QString& text : std::as_const(korean)) {
            const QString shown = shell::translateKoreanText(locale, text);
            // One syllable left over is enough to fail, which also catches a composed text that
            // was translated only in part.
            EXPECT_FALSE(containsHangul(shown)) << tag << ": " << shown.toStdString();
        }
    }
    // The loop would accept any text without Hangul, so one message is compared word for word.
    const QString english = shell::translateKoreanText(QLocale(QLocale::English), webAccountPageFailureMessage());
    EXPECT_EQ(english, u"Could not open the account page. Check dorvalink.app/account in your browser."_qs);
}
