#pragma once

// How the preview names the output mode: the source's structure kept, or image pages at a resolution.

#include <QString>

namespace dorvalink::workspace {

// Translated for the UI language: "원본 구조 유지", or "이미지 PDF" + " · " + dpi + " DPI".
QString outputModeText(bool rasterizePages, int rasterDpi);

} // namespace dorvalink::workspace
