#pragma once

// How a view that is given its inputs as functions learns that what they read has changed: it hands over
// itself and its resync, and the follower calls the resync after each such change while the view lives.

#include <QObject>

#include <functional>

namespace dorvalink::workspace {

using ChangeFollower = std::function<void(QObject* receiver, std::function<void()> resync)>;

} // namespace dorvalink::workspace
