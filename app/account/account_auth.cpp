/*
 * Sorts failures of the backend client into a fixed set of kinds and gives each kind its Korean
 * text. A caught exception enters through mapAuthError, which passes a backend refusal's code and
 * status to authFailureFor and wraps the resulting kind in an AccountAuthError. Callers can then
 * hand that error's kind to authFailureMessage. The only shared data is a constant table, and a
 * new kind needs a case in both switches.
 */
#include "account/account_auth.h"

#include "account/auth_api_error.h"

#include <array>
#include <utility>

namespace dorvalink::account {

namespace {

using enum AccountAuthFailure;

// Several codes may share one kind, while requestRejected and unavailable have no code because
// they are the fallbacks. The length is written out, so it must be changed together with the
// entries.
constexpr std::array<std::pair<const char16_t*, AccountAuthFailure>, 15> kKindsByCode{{
    {u"invalid_credentials", invalidCredentials},
    {u"email_not_confirmed", emailNotConfirmed},
    {u"over_email_send_rate_limit", emailRateLimited},
    {u"over_request_rate_limit", requestRateLimited},
    {u"otp_disabled", emailLoginDisabled},
    {u"email_provider_disabled", emailLoginDisabled},
    {u"weak_password", weakPassword},
    {u"user_already_exists", accountExists},
    {u"email_exists", accountExists},
    {u"same_password", samePassword},
    {u"reauthentication_needed", reauthenticationNeeded},
    {u"reauth_nonce_missing", reauthenticationNeeded},
    {u"session_expired", sessionExpired},
    {u"session_missing", sessionExpired},
    {u"session_not_found", sessionExpired},
}};

const char* kindName(AccountAuthFailure kind)
{
    switch (kind) {
    case invalidCredentials: return "invalidCredentials";
    case emailNotConfirmed: return "emailNotConfirmed";
    case emailRateLimited: return "emailRateLimited";
    case requestRateLimited: return "requestRateLimited";
    case emailLoginDisabled: return "emailLoginDisabled";
    case weakPassword: return "weakPassword";
    case accountExists: return "accountExists";
    case samePassword: return "samePassword";
    case reauthenticationNeeded: return "reauthenticationNeeded";
    case sessionExpired: return "sessionExpired";
    case requestRejected: return "requestRejected";
    case unavailable: return "unavailable";
    }
    return "unknown";
}

} // namespace

AccountAuthError::AccountAuthError(AccountAuthFailure kind)
    : std::runtime_error(std::string("account request failed: ") + kindName(kind)), m_kind(kind)
{
}

QString authFailureMessage(AccountAuthFailure kind)
{
    switch (kind) {
    case invalidCredentials: return QStringLiteral("이메일 또는 비밀번호가 맞지 않습니다.");
    case emailNotConfirmed: return QStringLiteral("가입 확인 메일을 먼저 확인해주세요.");
    case emailRateLimited:
        return QStringLiteral("테스트 메일 발송 한도에 도달했습니다. 최대 한 시간 뒤 다시 시도해주세요.");
    case requestRateLimited:
        return QStringLiteral("로그인 요청이 너무 빠르게 반복되었습니다. 1분 뒤 다시 시도해주세요.");
    case emailLoginDisabled:
        return QStringLiteral("현재 이메일 로그인을 사용할 수 없습니다. 관리자에게 문의해주세요.");
    case weakPassword: return QStringLiteral("더 안전한 비밀번호를 사용해주세요.");
    case accountExists: return QStringLiteral("이미 가입된 이메일입니다. 로그인하거나 비밀번호를 재설정해주세요.");
    case samePassword:
        return QStringLiteral("새 비밀번호가 이전 비밀번호와 같습니다. 다른 비밀번호를 입력해주세요.");
    case reauthenticationNeeded:
        return QStringLiteral("이메일 본인 확인이 더 필요합니다. 이메일 재설정 링크를 요청해주세요.");
    case sessionExpired: return QStringLiteral("로그인 세션이 만료되었습니다. 새 이메일 재설정 링크를 요청해주세요.");
    case requestRejected:
        return QStringLiteral(
            "인증 요청을 완료하지 못했습니다. 새 이메일 재설정 링크를 요청하거나 잠시 후 다시 시도해주세요.");
    case unavailable:
        return QStringLiteral("로그인 서버에 연결하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해주세요.");
    }
    // Reached only by a value outside the enumerators; the recursion ends at once because
    // unavailable has its own case.
    return authFailureMessage(unavailable);
}

// A listed code outranks the status: "email_exists" with 429 gives accountExists. An unlisted code
// with 429 gives requestRateLimited, and no code with 500 gives requestRejected.
AccountAuthFailure authFailureFor(const std::optional<QString>& code, int status)
{
    if (code) {
        for (const auto& [known, kind] : kKindsByCode) {
            if (*code == QStringView(known))
                return kind;
        }
    }
    return status == 429 ? requestRateLimited : requestRejected;
}

AccountAuthError mapAuthError(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the stored exception's type is recovered, so the pointer must not be
        // null.
        std::rethrow_exception(error);
    } catch (const AccountAuthError& already) {
        // An error that already has a kind keeps it; without this handler the catch-all would turn
        // it into unavailable.
        return already;
    } catch (const AuthApiError& refusal) {
        return AccountAuthError(authFailureFor(refusal.code(), refusal.status()));
    } catch (...) {
        return AccountAuthError(unavailable);
    }
}

} // namespace dorvalink::account
