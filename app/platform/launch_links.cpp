/*
 * Finds the app's link in the arguments of a start or in a received message, and encodes it for
 * sending. Both readers end in the same strict check.
 */
#include "platform/launch_links.h"

#include <QStringDecoder>

namespace dorvalink::platform {

namespace {

std::optional<QUrl> appLinkOf(const QString& text)
{
    const QUrl link(text, QUrl::StrictMode);
    if (!link.isValid() || link.scheme().compare(u"dorvalink", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return link;
}

} // namespace

std::optional<QUrl> appLinkOfArguments(const QStringList& arguments)
{
    // Index 0 is the program; other arguments that are not app links are skipped, wherever the
    // link stands.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (std::optional<QUrl> link = appLinkOf(arguments[i]))
            return link;
    }
    return std::nullopt;
}

QByteArray handOverMessageFor(const std::optional<QUrl>& link)
{
    return link ? link->toEncoded() : QByteArray();
}

std::optional<QUrl> appLinkOfMessage(const QByteArray& message)
{
    if (message.isEmpty())
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(message);
    if (decoder.hasError())
        return std::nullopt;
    return appLinkOf(text);
}

} // namespace dorvalink::platform
