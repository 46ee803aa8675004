#include "common/errors.h"

namespace dorvalink {

AppError::AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

QString FormatError::textForm() const { return QStringLiteral("FormatException: ") + message(); }
QString StateError::textForm() const { return QStringLiteral("Bad state: ") + message(); }
QString ArgumentError::textForm() const { return QStringLiteral("Invalid argument(s): ") + message(); }
QString TypeError::textForm() const { return QStringLiteral("TypeError: ") + message(); }
QString RangeError::textForm() const { return QStringLiteral("RangeError: ") + message(); }

} // namespace dorvalink
