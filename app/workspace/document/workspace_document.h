#pragma once

// The workspace's values as one document: the source PDFs and their passwords, the library and the task's
// contact ids, the recipe (the twenty stamp and output settings as one value) and the output's open
// password, the saved recipes, the output folder and the read-only state. It holds values only and says what
// changed (for lists, which rows); the screen state's operations and its controllers (through the history
// and the saves) are its only writers, and the panels read it.

#include "data/contact_library.h"
#include "data/watermark_settings.h"
#include "workspace/document/recipe_book.h"
#include "workspace/document/source_pdfs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dorvalink::workspace {

// The recipe a workspace starts with before a stored one is applied.
data::WatermarkSettings freshWorkspaceRecipe();

class WorkspaceDocument : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceDocument(QObject* parent = nullptr);

    // ---- Recipe and open password ----
    const data::WatermarkSettings& recipe() const { return m_recipe; }
    // Kept in memory only, apart from the recipe.
    const QString& openPassword() const { return m_openPassword; }

    // Each says so only when the value differs from the one held.
    void setRecipe(const data::WatermarkSettings& recipe);
    void setOpenPassword(const QString& password);

    // ---- Source PDFs ----
    const SourcePdfs& sources() const { return m_sources; }
    // For the document's writers (the source list's controller and history steps).
    SourcePdfs& sources() { return m_sources; }

    // ---- Library and task ----
    const data::ContactLibrary& library() const { return m_library; }
    // The task as stored: library contact ids in order, repeats and stale ids kept until an edit drops them.
    const QStringList& taskContactIds() const { return m_taskContactIds; }

    void setLibrary(data::ContactLibrary library);
    // Changes the library in place (its edits are linear in its size, a copy would be too).
    void editLibrary(const std::function<void(data::ContactLibrary& library)>& edit);
    // Says which rows changed, only when the list differs.
    void setTaskContactIds(QStringList ids);

    // ---- Saved recipes, output folder, read-only state ----
    const RecipeBook& recipeBook() const { return m_recipeBook; }
    RecipeBook& recipeBook() { return m_recipeBook; }
    // Where exports go; none until the user chooses a folder.
    const std::optional<QString>& outputFolder() const { return m_outputFolder; }
    // The stored workspace could not be restored at start: edits that would be saved are refused.
    bool isReadOnly() const { return m_readOnly; }
    void setOutputFolder(const std::optional<QString>& folder);
    void setReadOnly(bool readOnly);

Q_SIGNALS:
    void recipeChanged(const dorvalink::data::WatermarkSettings& recipe);
    void openPasswordChanged(const QString& password);
    void libraryChanged();
    // Rows first..last of the task ids changed (inserted, removed or replaced).
    void taskRowsChanged(int first, int last);
    void outputFolderChanged(const std::optional<QString>& folder);
    void readOnlyChanged(bool readOnly);

private:
    data::WatermarkSettings m_recipe = freshWorkspaceRecipe();
    QString m_openPassword;
    SourcePdfs m_sources;
    data::ContactLibrary m_library;
    QStringList m_taskContactIds;
    RecipeBook m_recipeBook;
    std::optional<QString> m_outputFolder;
    bool m_readOnly = false;
};

} // namespace dorvalink::workspace
