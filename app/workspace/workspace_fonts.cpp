// The recipe font's bytes and its fallback for the export and the preview, and the font notice.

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

QCoro::Task<std::optional<QByteArray>> WorkspaceScreenState::loadSelectedFontBytes(std::optional<QString> selectedFont,
                                                                                    QString text)
{
    const QPointer<WorkspaceScreenState> state = self();
    QCoro::Task<engine::LoadedFontBytes> loading =
        engine::loadSelectedFontBytes(fontFallbackSources(), std::move(selectedFont), std::move(text));
    const engine::LoadedFontBytes loaded = co_await std::move(loading);
    if (mounted(state))
        applyFontNotice(loaded.notice);
    co_return loaded.bytes;
}

QCoro::Task<std::optional<QByteArray>> WorkspaceScreenState::findFallbackFontForText(
    std::optional<engine::FontCoverage> coverage, std::optional<QString> selectedFont, QString text)
{
    const QPointer<WorkspaceScreenState> state = self();
    QCoro::Task<engine::LoadedFontBytes> searching = engine::findFallbackFontForText(
        fontFallbackSources(), std::move(coverage), std::move(selectedFont), std::move(text));
    const engine::LoadedFontBytes found = co_await std::move(searching);
    if (mounted(state))
        applyFontNotice(found.notice);
    co_return found.bytes;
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
