#pragma once

class QApplication;

namespace dorvalink::tools {

// The dark look the workspace window opens with until the app theme is in place.
void applyInterimTheme(QApplication& app);

} // namespace dorvalink::tools
