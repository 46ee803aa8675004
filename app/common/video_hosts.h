#pragma once

// The hosts of the video service the in-app guide points to (build settings): the pages a help video may
// open, and the host its preview images come from.

#include <QString>
#include <QStringList>

namespace dorvalink {

QStringList videoPageHosts();
QString videoImageHost();

} // namespace dorvalink
