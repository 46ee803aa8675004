/*
 * Stores the workspace's values and announces changes by signal after the new value is in place.
 * The setters for the password, the folder and the read-only state return early on an equal value;
 * the recipe is compared too but stored regardless. The library is not compared, so its signal
 * means that it may have changed. The sources and the recipe book are objects with signals of
 * their own, which this class does not forward.
 */
#include "workspace/document/workspace_document.h"

#include "workspace/document/changed_row_range.h"

#include <algorithm>

namespace dorvalink::workspace {

data::WatermarkSettings freshWorkspaceRecipe()
{
    data::WatermarkSettings recipe;
    recipe.fontFamily = QString::fromUtf16(data::kSystemDefaultFontFamily);
    recipe.fontSize = 40.0;
    recipe.opacity = 0.3;
    recipe.rotationDegrees = -45.0;
    recipe.colorRgb = 0x1F2937;
    recipe.rasterizePages = true;
    recipe.rasterDpi = 300;
    recipe.protectPdf = true;
    recipe.allowPrinting = true;
    return recipe;
}

WorkspaceDocument::WorkspaceDocument(QObject* parent) : QObject(parent) {}

void WorkspaceDocument::setRecipe(const data::WatermarkSettings& recipe)
{
    // Stored even when equal, so a value such as -0.0 is kept exactly as given.
    const bool differs = !(recipe == m_recipe);
    m_recipe = recipe;
    if (differs)
        Q_EMIT recipeChanged(m_recipe);
}

void WorkspaceDocument::setOpenPassword(const QString& password)
{
    if (password == m_openPassword)
        return;
    m_openPassword = password;
    Q_EMIT openPasswordChanged(m_openPassword);
}

void WorkspaceDocument::setOutputFolder(const std::optional<QString>& folder)
{
    if (folder == m_outputFolder)
        return;
    m_outputFolder = folder;
    Q_EMIT outputFolderChanged(m_outputFolder);
}

void WorkspaceDocument::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    Q_EMIT readOnlyChanged(m_readOnly);
}

// ---- Library and task ----------------------------------------------------------------------------------

void WorkspaceDocument::setLibrary(data::ContactLibrary library)
{
    m_library = std::move(library);
    Q_EMIT libraryChanged();
}

void WorkspaceDocument::editLibrary(const std::function<void(data::ContactLibrary& library)>& edit)
{
    // The callback works on the held library itself, and the signal follows once it returns,
    // whether or not it changed something.
    edit(m_library);
    Q_EMIT libraryChanged();
}

void WorkspaceDocument::setTaskContactIds(QStringList ids)
{
    // Compared before the move below, which replaces the old ids the range is counted from.
    const std::optional<std::pair<int, int>> rows = changedRowRange(m_taskContactIds, ids);
    m_taskContactIds = std::move(ids);
    if (rows)
        Q_EMIT taskRowsChanged(rows->first, rows->second);
}

} // namespace dorvalink::workspace
