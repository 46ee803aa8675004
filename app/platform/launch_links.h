#pragma once

// The links of the app's scheme a start brings: on the command line (the desktop entry passes the link
// it was opened with), and as the message a later start hands to the running app.

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace dorvalink::platform {

// The first argument after the program that is a valid "dorvalink:" link.
std::optional<QUrl> appLinkOfArguments(const QStringList& arguments);

// The message a later start sends: the link's encoded form, or nothing (come to the front).
QByteArray handOverMessageFor(const std::optional<QUrl>& link);

// The link in a received message; none for an empty message and for anything that is not valid UTF-8
// or not a valid "dorvalink:" link.
std::optional<QUrl> appLinkOfMessage(const QByteArray& message);

} // namespace dorvalink::platform
