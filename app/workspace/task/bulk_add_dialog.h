#pragma once

// The dialog that takes many watermark texts at once, one per line: the input on the left, on the right the
// lines that will be added, under them what was left out. Enter always starts a new line; only the apply
// button confirms. Its texts are the screen's inline texts in the UI language.

#include "localization/inline_texts.h"
#include "workspace/task/bulk_add_analysis.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace dorvalink::workspace {

class BulkAddPreviewModel;

// The content's height for a window of this height: 260 less than the window, kept within 260 … 460.
int bulkAddContentHeight(int windowHeight);

class BulkAddDialog : public QWidget {
    Q_OBJECT
public:
    BulkAddDialog(QSet<QString> existingTexts, shell::InlineTexts texts, int contentHeight,
                  QWidget* parent = nullptr);

    QPlainTextEdit* input() const { return m_input; }
    QListView* preview() const { return m_preview; }
    const BulkAddPreviewModel* previewModel() const { return m_model; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    const BulkAddAnalysis& analysis() const { return m_analysis; }

private:
    void refresh();

    QSet<QString> m_existingTexts;
    shell::InlineTexts m_texts;
    BulkAddAnalysis m_analysis;
    QPlainTextEdit* m_input;
    QListView* m_preview;
    BulkAddPreviewModel* m_model;
    QLabel* m_previewTitle;
    QLabel* m_summary;
    QLabel* m_lengthWarning;
    QPushButton* m_cancel;
    QPushButton* m_apply;
};

// Shows the dialog over `context`'s window (a click outside closes it without a result) and gives the lines
// to add; none when it was cancelled or dismissed. `existingTexts` are the texts the task shows now.
QCoro::Task<std::optional<QStringList>> showBulkAddDialog(QWidget* context, QSet<QString> existingTexts);

} // namespace dorvalink::workspace
