// The account services' pure rules: the backend configuration check, the sorting of backend failures,
// the error body shapes, and the form's e-mail and password checks.
#include "account/account_auth.h"
#include "account/account_controller.h"
#include "account/auth_api_error.h"
#include "account/backend_config.h"
#include "platform/http_request.h"

#include <gtest/gtest.h>

using namespace dorvalink::account;
using dorvalink::platform::HttpResponse;
using dorvalink::platform::HttpTransportError;

TEST(BackendConfig, OnlyHttpsWithAHostPassesUnlessLoopbackHttpIsAllowedForDevelopment)
{
    struct Case {
        const char* url;
        // The flag opens http alone: the ftp row sets it and names a loopback host, yet is still
        // rejected.
        bool loopbackAllowed;
        bool valid;
    };
    const Case cases[] = {
        {"https://abc.supabase.co", false, true},
        {"HTTPS://abc.supabase.co", false, true},
        {"http://abc.supabase.co", false, false},
        {"https://", false, false},
        {"https:///path-only", false, false},
        {"abc.supabase.co", false, false},
        {"", false, false},
        {"not a url at all", false, false},
        {"http://127.0.0.1:54321", false, false},
        {"http://127.0.0.1:54321", true, true},
        {"http://[::1]:54321", true, true},
        {"http://localhost:54321", true, true},
        {"http://abc.supabase.co", true, false},
        {"ftp://127.0.0.1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The key is the same non-empty text in each row, so the URL and the flag alone decide the
        // outcome.
        BackendSettings settings{QString::fromLatin1(c.url), QStringLiteral("key"), c.loopbackAllowed};
        if (c.valid) {
            EXPECT_EQ(validateBackendConfig(settings).baseUrl.host().isEmpty(), false);
        } else {
            EXPECT_THROW(validateBackendConfig(settings), BackendConfigError);
        }
    }
}

// A known code decides before the status does: over_email_send_rate_limit and
// over_request_rate_limit both come with 429 but give different kinds. With an unknown code the
// status decides, so something_new gives requestRateLimited at 429 and requestRejected at 400.
TEST(MapAuthError, CodesFirstThenTheStatusAndEverythingElseIsUnavailable)
{
    using enum AccountAuthFailure;
    struct Case {
        // nullptr stands for an answer that carried no code.
        const char* code;
        int status;
        AccountAuthFailure kind;
    };
    // A bare 500 is requestRejected here, because an AuthApiError counts as an answer from the
    // API. Server failures become unavailable one step earlier, in authErrorForAnswer, as the 503
    // case in the next test shows.
    const Case cases[] = {
        {"invalid_credentials", 400, invalidCredentials},
        {"email_not_confirmed", 400, emailNotConfirmed},
        {"over_email_send_rate_limit", 429, emailRateLimited},
        {"over_request_rate_limit", 429, requestRateLimited},
        {"otp_disabled", 422, emailLoginDisabled},
        {"email_provider_disabled", 422, emailLoginDisabled},
        {"weak_password", 422, weakPassword},
        {"user_already_exists", 422, accountExists},
        {"email_exists", 422, accountExists},
        {"same_password", 422, samePassword},
        {"reauthentication_needed", 400, reauthenticationNeeded},
        {"reauth_nonce_missing", 400, reauthenticationNeeded},
        {"session_expired", 403, sessionExpired},
        {"session_missing", 401, sessionExpired},
        {"session_not_found", 403, sessionExpired},
        {"something_new", 429, requestRateLimited},
        {"something_new", 400, requestRejected},
        {nullptr, 429, requestRateLimited},
        {nullptr, 500, requestRejected},
        {"Invalid_Credentials", 400, requestRejected}, // codes compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? c.code : "(no code)");
        // An absent code has to become nullopt; fromLatin1(nullptr) would give a null string
        // inside a filled optional, which is a different input.
        const std::optional<QString> code = c.code ? std::optional<QString>(QString::fromLatin1(c.code)) : std::nullopt;
        EXPECT_EQ(mapAuthError(std::make_exception_ptr(AuthApiError(c.status, code))).kind(), c.kind);
    }
    // Exceptions that hold no API answer end as unavailable, even an unrelated std::bad_alloc, so
    // the caller gets a kind it can show instead of a rethrown exception.
    EXPECT_EQ(mapAuthError(std::make_exception_ptr(AuthUnavailableError("down"))).kind(), unavailable);
    EXPECT_EQ(mapAuthError(std::make_exception_ptr(HttpTransportError(HttpTransportError::Reason::deadline, "late")))
                  .kind(),
              unavailable);
    EXPECT_EQ(mapAuthError(std::make_exception_ptr(std::bad_alloc())).kind(), unavailable);
    EXPECT_EQ(authFailureMessage(unavailable),
              QStringLiteral("로그인 서버에 연결하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해주세요."));
}

// Where the code is read from depends on the version header. With it, a text "code" is taken;
// without it, "error_code" is used, or a weak_password object whose reasons are texts. A body that
// fits none of these, or is not a JSON object, gives nullopt, and mapAuthError then falls back on
// the status.
TEST(AuthErrorBody, EveryShapeTheApiHasUsedGivesItsCode)
{
    struct Case {
        const char* name;
        // nullptr sends no version header at all.
        const char* versionHeader;
        const char* body;
        std::optional<QString> code;
    };
    // A numeric "code" is passed over even under a version header:
    // {"code":400,"error_code":"otp_disabled"} gives otp_disabled. The 2025-06-30 row shows that a
    // date later than 2024-01-01 is read the same way.
    const Case cases[] = {
        {"versioned", "2024-01-01", R"({"code":"email_exists","message":"taken"})", u"email_exists"_qs},
        {"later version", "2025-06-30", R"({"code":"same_password","message":"x"})", u"same_password"_qs},
        {"legacy", nullptr, R"({"code":422,"error_code":"email_exists","msg":"taken"})", u"email_exists"_qs},
        {"text code without a version is not trusted", nullptr, R"({"code":"email_exists"})", std::nullopt},
        {"versioned, numeric code, error_code", "2024-01-01", R"({"code":400,"error_code":"otp_disabled"})",
         u"otp_disabled"_qs},
        {"older than error codes: weak password", nullptr,
         R"({"code":422,"msg":"weak","weak_password":{"reasons":["length"]}})", u"weak_password"_qs},
        {"weak password with reasons that are not texts", nullptr, R"({"weak_password":{"reasons":[1]}})",
         std::nullopt},
        {"oauth style", nullptr, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})",
         std::nullopt},
        {"html", "2024-01-01", "<html><body>Bad gateway</body></html>", std::nullopt},
        {"empty", nullptr, "", std::nullopt},
        {"array", "2024-01-01", R"(["code"])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse answer;
        // The status stays at 400 so that only the header and the body can change the result.
        answer.status = 400;
        answer.body = c.body;
        if (c.versionHeader)
            answer.headers.append({QByteArray("X-Supabase-Api-Version"), QByteArray(c.versionHeader)});
        EXPECT_EQ(authErrorCode(answer), c.code);
    }

    // A 503 is unavailable although its body names a known code, so for this status
    // authErrorForAnswer must not let the body decide.
    HttpResponse gateway;
    gateway.status = 503;
    gateway.body = R"({"code":"invalid_credentials"})";
    EXPECT_EQ(mapAuthError(authErrorForAnswer(gateway)).kind(), AccountAuthFailure::unavailable);
    // An HTML body yields no code, so the kind comes from the 429 alone.
    HttpResponse limited;
    limited.status = 429;
    limited.body = "<html>slow down</html>";
    EXPECT_EQ(mapAuthError(authErrorForAnswer(limited)).kind(), AccountAuthFailure::requestRateLimited);
}

TEST(CredentialChecks, PlausibleEmailsAndTheEightUnitPasswordRule)
{
    struct Case {
        const char* email;
        bool plausible;
    };
    const Case cases[] = {
        {"a@b.c", true},          {"name@example.co.kr", true}, {"@b.co", false},
        {"a@.co", false},          {"a@bco", false},             {"a.b@co", false},
        {"a b@c.co", false},       {"a@b.co ", false},           {"a@b.co\t", true}, // only U+0020 counts
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlausibleEmail(QString::fromLatin1(c.email)), c.plausible) << c.email;

    // validateCredentials returns the message to show, or nullopt when both values pass. Seven and
    // eight characters sit on the two sides of the limit.
    EXPECT_EQ(validateCredentials(u"a@b.co"_qs, u"1234567"_qs), u"비밀번호는 8자 이상이어야 합니다."_qs);
    EXPECT_EQ(validateCredentials(u"a@b.co"_qs, u"12345678"_qs), std::nullopt);
    // The password is long enough here, so the message can only come from the e-mail check.
    EXPECT_EQ(validateCredentials(u"a@bco"_qs, u"12345678"_qs), u"이메일 주소를 확인해주세요."_qs);
    // Length counts UTF-16 code units: four emoji are eight units.
    EXPECT_EQ(validateCredentials(u"a@b.co"_qs, u"😀😀😀😀"_qs), std::nullopt);
}
