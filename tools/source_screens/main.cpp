// Screenshots of the source PDF panel (empty, listed with a selection, a file drag over it), its password
// dialog (the first question, after a wrong password), the task panel (a band over rows, a row in edit,
// suggestions under the quick input with the target group's chip) and the bulk-add dialog (counts, an
// overlong line), in the five UI languages. Real PDFs are made in a temporary folder. Run it through tools/source_screens.sh
// (Xvfb); usage: source_screens <output-folder>
#include "common/async.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/masked_password_field.h"
#include "shell/kit/route_stack.h"
#include "shell/kit/text_size.h"
#include "support/paged_pdf.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/sources/source_pdf_panel.h"
#include "workspace/sources/source_pdf_password_dialog.h"
#include "workspace/task/bulk_add_dialog.h"
#include "workspace/task/task_watermark_panel.h"
#include "workspace/workspace_screen_state.h"

#include "../screen_shots.h"
#include "../shot_workspace.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>


using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// Drives one workspace state through its controllers and shoots the panels built over it, then
// opens the dialogs on the same window. The panels are filled in steps, each scene adding to the
// one before. A dialog is found through the route stack, closed with its own button and awaited
// before the next one opens. shootLanguage sets the three globals for its language; shoot() reads
// the first two and counts failed saves in the third.
QString g_folder;
QString g_language;
int g_failures = 0;

void shoot(QWidget* window, const char* name)
{
    QTest::qWait(350);
    const QString path = QDir(g_folder).filePath(QStringLiteral("sources-%1-%2.png").arg(QLatin1String(name), g_language));
    if (!tools::grab(*window, path))
        ++g_failures;
}

// Handles events until a dialog is on the route stack, for qWaitFor's default time, and returns
// null if none came.
QWidget* currentDialog()
{
    QWidget* route = nullptr;
    (void)QTest::qWaitFor([&] { return (route = shell::RouteStack::instance().current()) != nullptr; });
    return route;
}

// A one-page PDF with a line of text.
QString writePdf(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(test::pagedPdf(1));
    return path;
}

QCoro::Task<void> run(QWidget& window, QHBoxLayout& row)
{
    // Removes the PDFs when it is destroyed. Declared before the state, it goes after it, so the
    // listed files exist as long as the state does.
    QTemporaryDir dir;
    WorkspaceServices services = tools::shotWorkspaceServices();
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore().ended();
    // The restore must have ended before files are added, or it could still change the document
    // under the scenes.
    co_await SharedPromise<void>(restored);
    auto* panel = new SourcePdfPanel(state.document(), state.sourcePdfs(), state.exportController(), &window);
    panel->setFixedWidth(300);
    row.addWidget(panel);
    row.addStretch(1);
    shoot(&window, "panel-empty");

    // The names cover Korean text, an upper-case ending and one too long for the panel's 300
    // pixels.
    QStringList paths;
    for (const QString& name : {QStringLiteral("2026 계약서 최종본.pdf"), QStringLiteral("Quarterly report.PDF"),
                                QStringLiteral("a rather long file name that does not fit on one row.pdf"),
                                QStringLiteral("회의록.pdf")})
        paths.append(writePdf(dir, name));
    // Awaited because select() below needs the second file, at index 1, to be in the list.
    QCoro::Task<void> adding = state.sourcePdfs().add(paths);
    co_await std::move(adding);
    state.sourcePdfs().select(paths.at(1));
    shoot(&window, "panel-listed");

    QMimeData mime;
    // The file is never written: the drag only enters and leaves, and nothing is dropped.
    mime.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("more.pdf")))});
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->body(), &enter);
    shoot(&window, "panel-drop-hover");
    // Ends the drag, so that its highlight does not stay in the later pictures of this panel.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(panel->body(), &leave);

    QList<data::WatermarkContact> contacts;
    for (const QString& text :
         {QStringLiteral("홍길동 님 열람용"), QStringLiteral("Internal use only"), QStringLiteral("고객사 배포용"),
          QStringLiteral("홍보팀 검토용 — 외부 유출 금지, 이 문서는 회의 참석자에게만 배포됩니다"),
          QStringLiteral("홍콩 지사 공유본"), QStringLiteral("Draft for review")}) {
        // The size before the append gives the id, so the six texts become "t0" to "t5". The first
        // four go on the task, and "t4" and "t5" are in the library alone.
        contacts.append({QStringLiteral("t%1").arg(contacts.size()), text, text, text, QString(), true, true});
    }
    const data::ContactGroup group(QStringLiteral("g"), QStringLiteral("영업팀"), true);
    state.task().replaceLibraryAndTask(data::ContactLibrary(contacts, {group}), {"t0", "t1", "t2", "t3"});
    auto* task = buildTaskWatermarkPanel(state, &window);
    task->setFixedWidth(320);
    // Index 1 lies between the source panel and the stretch, so both panels stay at the left.
    row.insertWidget(1, task);
    state.task().showContactInEditor(contacts.at(0));
    state.task().markTaskBand({QStringLiteral("t1"), QStringLiteral("t2")});
    state.task().endTaskBand();
    shoot(&window, "task-band");
    state.task().showContactInEditor(contacts.at(3));
    state.task().startTaskInlineEdit(contacts.at(3));
    shoot(&window, "task-editor");
    // The row must leave its edit before the quick input takes the focus for the next scene.
    state.task().cancelTaskInlineEdit();
    state.task().chooseTargetGroup(QStringLiteral("g"));
    task->quickInput()->setFocus();
    // A Hangul syllable arrives from an input method and not as one key press, so it is sent as a
    // commit with no text in composition. Three of the texts begin with it: "t0", "t3" and "t4".
    QInputMethodEvent typed(QString(), {});
    typed.setCommitString(QStringLiteral("홍"));
    QCoreApplication::sendEvent(task->quickInput(), &typed);
    shoot(&window, "task-suggestions");

    for (const bool wrong : {false, true}) {
        auto asking = showSourcePdfPasswordDialog(&window, QStringLiteral("2026 계약서 최종본.pdf"), wrong);
        QWidget* route = currentDialog();
        // The second round shows the dialog as it is after a wrong password, with a new one typed
        // in.
        if (wrong)
            route->findChild<shell::MaskedPasswordField*>()->setText(QStringLiteral("secret"));
        shoot(&window, wrong ? "password-wrong" : "password-first");
        // Excluding the file closes the dialog without a password, and that lets the task awaited
        // below finish.
        route->findChild<QPushButton*>(QStringLiteral("source-pdf-exclude"))->click();
        co_await std::move(asking);
    }

    auto bulk = showBulkAddDialog(&window, {QStringLiteral("Beta")});
    QWidget* route = currentDialog();
    auto* input = route->findChild<QPlainTextEdit*>(QStringLiteral("bulk-watermark-input"));
    // Mixes what the counts have to tell apart: "Alpha" twice, "Beta", which was passed in above,
    // an empty line, a line with spaces around it, and all three kinds of line ending.
    input->setPlainText(QStringLiteral("Alpha\nAlpha\nBeta\n\n  고객사 배포용  \r\nInternal use only\r회의 자료"));
    shoot(&window, "bulk-counts");
    input->setPlainText(QStringLiteral("Alpha\n") + QString(10'001, u'가'));
    shoot(&window, "bulk-overlong");
    route->findChild<QPushButton*>(QStringLiteral("bulk-watermark-cancel"))->click();
    co_await std::move(bulk);
    // The panels were built over the state's document and controllers, but their parent is the
    // window, which outlives this function. They are deleted by hand so that they go before the
    // state.
    delete task;
    delete panel;
    state.dispose();
}

QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    g_folder = out.path();
    g_language = tag;
    // Counted from zero for each language, so the result speaks for this one alone;
    // shootInEachLanguage combines the results.
    g_failures = 0;
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag == u"en" ? QLocale::English : QLocale::Korean));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    QWidget window;
    auto* row = tools::showShotStage<QHBoxLayout>(window, QSize(1000, 640));
    // A widget receives the focus only in an active window, and the quick input scene needs it.
    window.activateWindow();

    QCoro::Task<void> shots = run(window, *row);
    co_await std::move(shots);
    co_return g_failures == 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "source_screens", shootLanguage);
}
