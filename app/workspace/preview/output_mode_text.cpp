/*
 * Builds the output mode label; rasterDpi matters only for image pages, where 150 gives a label
 * ending in " · 150 DPI".
 */
#include "workspace/preview/output_mode_text.h"

#include "localization/korean_translation.h"

namespace dorvalink::workspace {

QString outputModeText(bool rasterizePages, int rasterDpi)
{
    if (!rasterizePages)
        return shell::translateForContext(QStringLiteral("원본 구조 유지"));
    return shell::translateForContext(QStringLiteral("이미지 PDF")) + QStringLiteral(" · ") + QString::number(rasterDpi) +
           QStringLiteral(" DPI");
}

} // namespace dorvalink::workspace
