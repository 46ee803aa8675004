// The source list and the task's typing paths, on a screen state with its panel shown (offscreen):
// - 500 PDFs made by code (1 to 50 pages) added through the source controller's `add`, side by side with a
//   loop that opens and disposes the same files through the engine client alone; the counters give both
//   times, their ratio and the longest stall of the event loop during the add, seen by a 10 ms probe timer;
// - one keystroke in the quick input over a library of 5,000 texts (suggestions and their rows included);
// - one keystroke in the bulk-add dialog holding 500 lines (analysis and preview included).
#include "data/contact_library_storage.h"
#include "engine/engine_data.h"
#include "engine/pdf_editor.h"
#include "localization/inline_texts.h"
#include "support/paged_pdf.h"
#include "support/run_task.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/sources/source_pdf_panel.h"
#include "workspace/task/bulk_add_dialog.h"
#include "workspace/task/task_watermark_panel.h"
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace dorvalink;
using test::WorkspaceFixture;

constexpr int kSourceCount = 500;

// The 500 files, written once per process.
const QStringList& sourceFiles()
{
    static QTemporaryDir folder;
    static const QStringList paths = [] {
        QStringList made;
        for (int i = 0; i < kSourceCount; ++i) {
            const QString path = folder.filePath(QStringLiteral("source-%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(test::pagedPdf(1 + i % 50)) < 0)
                qFatal("cannot write %s", qPrintable(path));
            made.append(path);
        }
        return made;
    }();
    return paths;
}

QCoro::Task<void> openAndDisposeEach(QStringList paths)
{
    engine::PdfEngineClient& client = engine::PdfEngineClient::shared();
    for (const QString& path : paths) {
        const auto source = std::make_shared<engine::FileDataSource>(path);
        const engine::EngineDocumentPtr document = co_await engine::openEngineDocument(client, source, std::nullopt);
        QCoro::Task<void> disposing = engine::disposeEngineDocument(client, document);
        co_await std::move(disposing);
    }
}

// The longest gap between two ticks of a 10 ms timer while it runs.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() { return double(std::max(m_longest, m_clock.elapsed())); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

double millisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_Add500SourcePdfsWithThePanelShown(benchmark::State& run)
{
    const QStringList& paths = sourceFiles();
    WorkspaceFixture fixture;
    fixture.start();
    workspace::SourcePdfController& sources = fixture.state->sourcePdfs();
    workspace::SourcePdfPanel panel(fixture.state->document(), sources, fixture.state->exportController());
    panel.resize(360, 640);
    panel.show();
    test::runTask(openAndDisposeEach(paths.mid(0, 20))); // the engine's lanes are up before the first figure

    double engineMs = 0;
    double addMs = 0;
    double longestStallMs = 0;
    for (auto _ : run) {
        engineMs += millisecondsOf([&] { test::runTask(openAndDisposeEach(paths)); });
        sources.clear();
        QCoreApplication::processEvents();
        StallProbe probe;
        addMs += millisecondsOf([&] {
            test::runTask(sources.add(paths));
            QCoreApplication::processEvents();
            panel.repaint();
        });
        longestStallMs = std::max(longestStallMs, probe.longestMs());
        if (fixture.state->document().sources().count() != kSourceCount)
            run.SkipWithError("not every file was listed");
    }
    run.counters["engine_only_ms"] = engineMs / double(run.iterations());
    run.counters["add_ms"] = addMs / double(run.iterations());
    run.counters["ratio"] = addMs / engineMs;
    run.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_Add500SourcePdfsWithThePanelShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::shared_ptr<platform::InMemoryPreferencesStore> libraryOf5000Texts()
{
    QList<data::WatermarkContact> contacts;
    for (int i = 0; i < 5000; ++i) {
        const QString text = QStringLiteral("수신자 %1 님").arg(i);
        contacts.append({QStringLiteral("c%1").arg(i), text, text, text, QString(), true, true});
    }
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(data::ContactLibrary(contacts, {}), {"c0", "c1"})},
        {data::kSamplesInitializedKey, true}});
}

// One key press and its release on the focused field, then the repaint of `window`.
void typeKey(QWidget* field, QWidget* window, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
    QCoreApplication::processEvents();
    window->repaint();
}

// Alternately types a digit and takes it back: every keystroke changes the text (the typed "수신자 1" matches
// over a thousand texts, eight of which show).
void BM_QuickInputKeystrokeOver5000Texts(benchmark::State& run)
{
    WorkspaceFixture fixture(libraryOf5000Texts());
    fixture.start();
    std::unique_ptr<workspace::TaskWatermarkPanel> panel(workspace::buildTaskWatermarkPanel(*fixture.state));
    panel->resize(360, 640);
    panel->show();
    QPlainTextEdit* field = panel->quickInput();
    field->setFocus();
    field->setPlainText(QStringLiteral("수신자 1"));
    field->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    bool typed = false;
    for (auto _ : run) {
        if (typed)
            typeKey(field, panel.get(), Qt::Key_Backspace, QString());
        else
            typeKey(field, panel.get(), Qt::Key_2, QStringLiteral("2"));
        typed = !typed;
    }
    if (fixture.state->task().quickWatermarkSuggestions().isEmpty())
        run.SkipWithError("the typed text found no suggestions");
}
BENCHMARK(BM_QuickInputKeystrokeOver5000Texts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BulkDialogKeystrokeWith500Lines(benchmark::State& run)
{
    QSet<QString> existing;
    for (int i = 0; i < 100; ++i)
        existing.insert(QStringLiteral("수신자 %1 님").arg(i));
    shell::InlineTexts texts;
    shell::initInlineTexts(texts);
    workspace::BulkAddDialog dialog(existing, texts, 460);
    dialog.resize(720, 560);
    dialog.show();
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines.append(QStringLiteral("수신자 %1 님").arg(i % 450));
    dialog.input()->setPlainText(lines.join(u'\n'));
    dialog.input()->setFocus();
    dialog.input()->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    bool typed = false;
    for (auto _ : run) {
        if (typed)
            typeKey(dialog.input(), &dialog, Qt::Key_Backspace, QString());
        else
            typeKey(dialog.input(), &dialog, Qt::Key_7, QStringLiteral("7"));
        typed = !typed;
    }
    if (dialog.analysis().lines.isEmpty())
        run.SkipWithError("the dialog did not take the lines");
}
BENCHMARK(BM_BulkDialogKeystrokeWith500Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
