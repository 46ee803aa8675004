#pragma once

// Lets GoogleTest show Qt texts as text in failure messages (found by argument-dependent lookup).

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
