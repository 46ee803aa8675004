#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace dorvalink {

// Base of the app's own failures. `message()` is the text the failure was raised with (for format and
// state errors a Korean user message); `textForm()` is the stable text shown for errors that carry no
// user message of their own.
class AppError : public std::exception {
public:
    explicit AppError(QString message);

    const QString& message() const { return m_message; }
    virtual QString textForm() const = 0;
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Data that is not in the expected form; the message is a Korean user message.
class FormatError : public AppError {
public:
    using AppError::AppError;
    QString textForm() const override;
};

// An operation that cannot run in the current state (storage failures among them).
class StateError : public AppError {
public:
    using AppError::AppError;
    QString textForm() const override;
};

// A caller handed a value the operation refuses.
class ArgumentError : public AppError {
public:
    using AppError::AppError;
    QString textForm() const override;
};

// A value of the wrong type, or a required value missing, where no check names it.
class TypeError : public AppError {
public:
    using AppError::AppError;
    QString textForm() const override;
};

// A number or index outside the range an operation accepts.
class RangeError : public AppError {
public:
    using AppError::AppError;
    QString textForm() const override;
};

// A failure of a file-system call; `osErrorCode` is the errno value when the system gave one.
class FileSystemError : public AppError {
public:
    FileSystemError(QString message, std::optional<int> osErrorCode = std::nullopt);
    std::optional<int> osErrorCode() const { return m_osErrorCode; }
    QString textForm() const override;

private:
    std::optional<int> m_osErrorCode;
};

// The text an error shows when nothing better is known: an AppError's text form, a standard exception's
// what(), or a fixed text for anything else.
QString errorTextForm(const std::exception_ptr& error);

} // namespace dorvalink
