#pragma once

// The rows' text at its 13 px design size, in the current UI language (Korean draws it smaller).

#include <QFont>
#include <QString>

#include <functional>

namespace dorvalink::workspace {

QFont libraryRowFont();
// Measures single lines in the rows' font, following the UI language.
std::function<double(const QString& line)> libraryLineMeasurer();

} // namespace dorvalink::workspace
