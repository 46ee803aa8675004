/*
 * Gives each error kind its fixed text prefix and turns a caught exception into text.
 */
#include "common/errors.h"

namespace dorvalink {

// The UTF-8 copy is made from the member, as the parameter has been moved from by then. Storing it
// keeps the pointer from what() valid while the error lives.
AppError::AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

QString FormatError::textForm() const { return QStringLiteral("FormatException: ") + message(); }
QString StateError::textForm() const { return QStringLiteral("Bad state: ") + message(); }
QString ArgumentError::textForm() const { return QStringLiteral("Invalid argument(s): ") + message(); }
QString TypeError::textForm() const { return QStringLiteral("TypeError: ") + message(); }
QString RangeError::textForm() const { return QStringLiteral("RangeError: ") + message(); }

FileSystemError::FileSystemError(QString message, std::optional<int> osErrorCode)
    : AppError(std::move(message)), m_osErrorCode(osErrorCode)
{
}

QString FileSystemError::textForm() const
{
    QString text = QStringLiteral("FileSystemException: ") + message();
    // With code 2 this appends " (OS Error: errno = 2)".
    if (m_osErrorCode)
        text += QStringLiteral(" (OS Error: errno = %1)").arg(*m_osErrorCode);
    return text;
}

QString errorTextForm(const std::exception_ptr& error)
{
    try {
        // `error` must not be null. AppError is caught before its base std::exception, or its text
        // form would be lost.
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.textForm();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace dorvalink
