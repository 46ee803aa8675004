#pragma once

// The workspace's values as one document: the recipe (the twenty stamp and output settings as one value)
// and the output's open password. It holds values only and says what changed; the screen state's
// operations (through the history and the saves) are its only writers, and the panels read it.

#include "data/watermark_settings.h"
#include "workspace/document/source_pdfs.h"

#include <QObject>
#include <QString>

namespace dorvalink::workspace {

// The recipe a workspace starts with before a stored one is applied.
data::WatermarkSettings freshWorkspaceRecipe();

class WorkspaceDocument : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceDocument(QObject* parent = nullptr);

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

Q_SIGNALS:
    void recipeChanged(const dorvalink::data::WatermarkSettings& recipe);
    void openPasswordChanged(const QString& password);

private:
    data::WatermarkSettings m_recipe = freshWorkspaceRecipe();
    QString m_openPassword;
    SourcePdfs m_sources;
};

} // namespace dorvalink::workspace
