// The font menu's entries and choices, and font files the user picks.

#include "workspace/workspace_screen_state.h"

#include "engine/fonts/font_file_reader.h"
#include "localization/korean_translation.h"
#include "platform/file_dialogs.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/recipes/font_choice_entry.h"

namespace dorvalink::workspace {

// Builds the font menu and applies the user's choice to the recipe. A menu value is one string:
// the marker of the system font, the path of a listed font, or the marker that opens a file
// dialog. onFontChoiceSelected sends the first two through the recipe controller to
// selectListedFont, and the last to chooseFontFile, which checks the file and then changes the
// font list and the document itself.
QList<FontChoiceEntry> WorkspaceScreenState::fontChoiceEntries() const
{
    QList<FontChoiceEntry> entries;
    const QList<engine::SystemFontEntry>& fonts = m_fonts->choices();
    // Two more than the fonts, for the system entry at the top and the file entry at the bottom:
    // 40 fonts give 42 entries.
    entries.reserve(fonts.size() + 2);
    // While the scan is pending only the label changes to a loading text; the value is still the
    // system font's marker, so choosing the entry means the same.
    entries.append({QString::fromLatin1(kSystemFontChoice),
                    shell::translateForState(m_fonts->isScanPending() ? QStringLiteral("설치된 글꼴 불러오는 중…")
                                                                      : QString::fromUtf16(data::kSystemDefaultFontFamily))});
    for (const engine::SystemFontEntry& font : fonts)
        entries.append({font.path, font.name});
    entries.append({QString::fromLatin1(kFontFileChoice), shell::translateForState(QStringLiteral("다른 글꼴 파일 직접 선택…"))});
    return entries;
}

QString WorkspaceScreenState::selectedFontChoice() const
{
    // An unset path stands for the system font, which is the state selectListedFont leaves when
    // that entry is chosen.
    return m_document->recipe().fontPath.value_or(QString::fromLatin1(kSystemFontChoice));
}

void WorkspaceScreenState::onFontChoiceSelected(const QString& value)
{
    // The file entry is an action and not a font, so the recipe stays untouched until a usable
    // file has been picked.
    if (value == QLatin1String(kFontFileChoice)) {
        startDetached(chooseFontFile());
        return;
    }
    m_recipeController->updateRecipeSetting(
        [this, value](data::WatermarkSettings& recipe) { selectListedFont(recipe, value); }, RecipeSettingEffect::stamp);
}

void WorkspaceScreenState::selectListedFont(data::WatermarkSettings& recipe, const QString& value)
{
    const QString systemFamily = QString::fromUtf16(data::kSystemDefaultFontFamily);
    m_fonts->setFallbackNotice(std::nullopt);
    if (value == QLatin1String(kSystemFontChoice)) {
        recipe.fontPath.reset();
        recipe.fontFamily = systemFamily;
        return;
    }
    recipe.fontPath = value;
    // The default family is set first and remains when no listed font has this path; the path is
    // kept either way.
    recipe.fontFamily = systemFamily;
    for (const engine::SystemFontEntry& font : m_fonts->choices()) {
        if (font.path == value) {
            recipe.fontFamily = font.name;
            break;
        }
    }
}

QCoro::Task<void> WorkspaceScreenState::chooseFontFile()
{
    const QPointer<WorkspaceScreenState> state = self();
    const QString failurePrefix = QStringLiteral("글꼴 파일을 열지 못했습니다: ");
    const std::shared_ptr<platform::FileDialogs> dialogs = platform::sharedFileDialogs();
    std::optional<QString> picked;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> asking =
            dialogs->openFile({QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc")});
        picked = co_await std::move(asking);
    } catch (...) {
        // The exception is only stored here, because C++ does not allow co_await inside a catch
        // block and the message has to be awaited.
        failure = std::current_exception();
    }
    if (!mounted(state))
        co_return;
    if (failure) {
        QCoro::Task<void> shown = showMessageDialog(failurePrefix + describeError(failure));
        co_await std::move(shown);
        co_return;
    }
    // A cancelled dialog and a pick without a local path both end as an empty value, and the flow
    // stops without a message.
    const std::optional<QString> path = picked ? localPathOfPickedFile(*picked) : std::nullopt;
    if (!path)
        co_return;
    const QString name = fontFileDisplayName(*path);
    // Only a regular font file of a sane size is taken: the chooser's filter is no check.
    if (!engine::isUsableFontFile(*path)) {
        QCoro::Task<void> shown = showMessageDialog(failurePrefix + name);
        co_await std::move(shown);
        co_return;
    }
    // The list entry and the recipe that names its path change in one rebuild, so the menu has an
    // entry for the selected value.
    rebuild(WorkspaceConcern::recipe, [&] {
        m_fonts->addChoice({name, *path});
        m_document->setRecipe(data::copySettingsWithFont(m_document->recipe(), name, *path));
    });
    onWorkspaceChanged();
}

} // namespace dorvalink::workspace
