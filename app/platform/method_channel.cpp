/*
 * Carries a call from a named channel to the handler registered under that name and turns the
 * reply into a value or an exception. invokeMethod checks the argument first, deliver finds and
 * awaits the handler. A channel without a handler and a handler that answers notImplemented end in
 * the same MissingPluginException.
 */
#include "platform/method_channel.h"

#include "common/errors.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace dorvalink::platform {

MethodReply MethodReply::success(QVariant value)
{
    MethodReply reply;
    reply.m_kind = Kind::success;
    reply.m_value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(QString code, QString message, QVariant details)
{
    MethodReply reply;
    reply.m_kind = Kind::error;
    reply.m_code = std::move(code);
    reply.m_message = std::move(message);
    reply.m_details = std::move(details);
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    return MethodReply{};
}

// m_what is built from the members, as the parameters are already moved from; it must stay
// declared after them, because members initialise in declaration order.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details)),
      m_what(QStringLiteral("PlatformException(%1, %2)").arg(m_code, m_message).toStdString())
{
}

MissingPluginException::MissingPluginException(QString channel, QString method)
    : m_what(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel).toStdString())
{
}

bool isStandardCodecValue(const QVariant& value)
{
    if (!value.isValid())
        return true;
    // Type ids must match exactly: a float or a QStringList is refused, although QVariant could
    // convert it.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.begin(), list.end(), isStandardCodecValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // Iterating the map visits its values; the keys are strings by type and need no check.
        return std::all_of(map.begin(), map.end(), isStandardCodecValue);
    }
    default:
        return false;
    }
}

ChannelRegistry& ChannelRegistry::instance()
{
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::setHandler(const QString& channel, MethodHandler handler)
{
    m_handlers.insert(channel, std::move(handler));
}

void ChannelRegistry::removeHandler(const QString& channel)
{
    m_handlers.remove(channel);
}

bool ChannelRegistry::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

QCoro::Task<MethodReply> ChannelRegistry::deliver(QString channel, MethodCall call)
{
    // A copy of the handler: the registry may change while the call is running.
    const MethodHandler handler = m_handlers.value(channel);
    // An unknown channel yields an empty function, which must not be called.
    if (!handler)
        co_return MethodReply::notImplemented();
    co_return co_await handler(std::move(call));
}

MethodChannel::MethodChannel(QString name, ChannelRegistry* registry)
    : m_name(std::move(name)), m_registry(registry ? registry : &ChannelRegistry::instance())
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Thrown inside a coroutine, so the error reaches the caller when the task is awaited.
    if (!isStandardCodecValue(arguments))
        throw ArgumentError(QStringLiteral("The method channel cannot carry an argument of type %1")
                                .arg(QString::fromLatin1(arguments.typeName())));
    // The name is copied before the suspension and `method` is copied into the call, since both
    // are needed for the exception afterwards, when this channel object may be gone.
    const QString channel = m_name;
    MethodCall call{method, std::move(arguments)};
    const MethodReply reply = co_await m_registry->deliver(channel, std::move(call));
    switch (reply.kind()) {
    case MethodReply::Kind::success:
        co_return reply.value();
    case MethodReply::Kind::error:
        throw PlatformException(reply.code(), reply.message(), reply.details());
    case MethodReply::Kind::notImplemented:
        break;
    }
    throw MissingPluginException(channel, method);
}

} // namespace dorvalink::platform
