#pragma once

// The failures of the Auth API client. AuthApiError is a refusal: the backend answered with a status
// outside 2xx (or the client refused for a reason of the same kind, with the code the backend would
// use). AuthUnavailableError is everything else: no connection, a deadline passed, a gateway that
// could not reach the backend, or an answer the client cannot read.

#include "platform/http_request.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace dorvalink::account {

class AuthApiError : public std::runtime_error {
public:
    AuthApiError(int status, std::optional<QString> code);
    int status() const { return m_status; }
    const std::optional<QString>& code() const { return m_code; }

private:
    int m_status;
    std::optional<QString> m_code;
};

class AuthUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The error code of a refusal, from every body shape the API has used: {"code": "…", "message": …} when
// the answer's X-Supabase-Api-Version is 2024-01-01 or later, {"error_code": "…", "msg": …} before, and
// the weak-password object of answers older than error codes. None when the body names no code.
std::optional<QString> authErrorCode(const platform::HttpResponse& answer);

// The error a non-2xx answer stands for: gateway failures (502, 503, 504) are unavailable, every other
// status a refusal with its code.
std::exception_ptr authErrorForAnswer(const platform::HttpResponse& answer);

} // namespace dorvalink::account
