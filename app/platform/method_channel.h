#pragma once

// The app's side of the host's named method channels. A call is a method name plus one argument value of
// the standard codec (none, bool, integer, real, text, byte data, list, map); the answer is a success with
// a value, an error with a code and a message, or "not implemented". Handlers are registered by name on a
// `ChannelRegistry` (the host registers its own at start-up; tests register fakes).

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <string>

namespace dorvalink::platform {

struct MethodCall {
    QString method;
    QVariant arguments; // invalid QVariant = no argument
};

class MethodReply {
public:
    enum class Kind { success, error, notImplemented };

    static MethodReply success(QVariant value = {});
    static MethodReply error(QString code, QString message, QVariant details = {});
    static MethodReply notImplemented();

    Kind kind() const { return m_kind; }
    const QVariant& value() const { return m_value; }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    Kind m_kind = Kind::notImplemented;
    QVariant m_value;
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// The host answered a call with an error.
class PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message, QVariant details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
    std::string m_what;
};

// Nobody answers the call: no handler on the channel, or the handler does not implement the method.
class MissingPluginException : public std::exception {
public:
    MissingPluginException(QString channel, QString method);
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// True when `value` is one of the types the standard codec carries (lists and maps checked deeply).
bool isStandardCodecValue(const QVariant& value);

using MethodHandler = std::function<QCoro::Task<MethodReply>(MethodCall call)>;

// Channel name → handler. One process-wide instance connects the app with its host.
class ChannelRegistry {
public:
    static ChannelRegistry& instance();

    void setHandler(const QString& channel, MethodHandler handler);
    void removeHandler(const QString& channel);
    bool hasHandler(const QString& channel) const;

    // Delivers the call to the channel's handler; no handler gives the not-implemented answer.
    QCoro::Task<MethodReply> deliver(QString channel, MethodCall call);

private:
    QHash<QString, MethodHandler> m_handlers;
};

class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelRegistry* registry = nullptr);

    const QString& name() const { return m_name; }

    // Sends the call and gives the success value. Throws PlatformException for an error answer,
    // MissingPluginException when nobody implements the method, ArgumentError when the argument is
    // something the codec cannot carry.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    ChannelRegistry* m_registry;
};

} // namespace dorvalink::platform
