// What a font lookup reads of the screen, and the font notice it reports.

#include "workspace/workspace_screen_state.h"

#include "localization/korean_translation.h"

namespace dorvalink::workspace {

engine::FontFallbackSources WorkspaceScreenState::fontFallbackSources() const
{
    engine::FontFallbackSources sources;
    sources.fontChoices = fontChoices;
    sources.coverageCache = fontCoverageCache;
    sources.bytesCache = fontBytesCache;
    sources.translateForState = [](const QString& text) { return shell::translateForState(text); };
    return sources;
}

void WorkspaceScreenState::applyFontNotice(const engine::FontNoticeUpdate& update)
{
    switch (update.kind) {
    case engine::FontNoticeUpdate::Kind::keep:
        return;
    case engine::FontNoticeUpdate::Kind::clear:
        rebuild(WorkspaceConcern::recipe, [this] { fontFallbackNotice.reset(); });
        return;
    case engine::FontNoticeUpdate::Kind::set:
        rebuild(WorkspaceConcern::recipe, [&] { fontFallbackNotice = update.text; });
        return;
    }
}

} // namespace dorvalink::workspace
