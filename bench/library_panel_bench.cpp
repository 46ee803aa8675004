// The library panel over 5,000 watermark texts in 200 groups, each step from the state change to a finished
// repaint of the panel (offscreen): opening the overlay, select-all, a marquee result of 1,000 rows, the
// rebuild after an edit with 5,000 rows selected, and hovering and dropping a dragged group.
#include "data/library_operations.h"
#include "workspace/library/library_column_list.h"
#include "workspace/library/library_column_view.h"
#include "workspace/library/library_drag_mime.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/library_text_metrics.h"
#include "workspace/library/watermark_library_panel.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace dorvalink;
using data::LibraryItemRef;
using workspace::LibraryColumn;
using workspace::WatermarkLibraryPanel;
using workspace::WatermarkLibraryPanelState;

const QString kAll = data::kAllContactsColumn;

// 20 root groups with 9 sub-groups each; every group holds 25 of the texts.
data::ContactLibrary largeLibrary()
{
    QList<data::WatermarkContact> contacts;
    for (int i = 0; i < 5000; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        const QString text = QStringLiteral("수신자 %1 님").arg(i);
        contacts.append({id, text, text, text, QString(), true, true});
    }
    QList<data::ContactGroup> groups;
    for (int g = 0; g < 200; ++g) {
        data::ContactGroup group(QStringLiteral("g%1").arg(g), QStringLiteral("그룹 %1").arg(g), g % 10 == 0);
        for (int c = 0; c < 25; ++c)
            group.contacts.insert(QStringLiteral("c%1").arg(g * 25 + c));
        if (g % 10 == 0)
            for (int child = g + 1; child < g + 10; ++child)
                group.children.insert(QStringLiteral("g%1").arg(child));
        groups.append(group);
    }
    return data::ContactLibrary(contacts, groups);
}

struct PanelBench {
    data::ContactLibrary library = largeLibrary();
    std::unique_ptr<WatermarkLibraryPanelState> state;
    QWidget window;
    WatermarkLibraryPanel* panel = nullptr;

    PanelBench()
    {
        window.resize(1100, 640);
        new QVBoxLayout(&window);
        open();
    }

    void open()
    {
        delete panel;
        state.reset();
        workspace::WatermarkLibraryPanelInputs inputs;
        inputs.library = &library;
        workspace::WatermarkLibraryPanelServices services;
        services.measureLine = workspace::libraryLineMeasurer();
        state = std::make_unique<WatermarkLibraryPanelState>(inputs, services);
        panel = new WatermarkLibraryPanel(*state, &window);
        window.layout()->addWidget(panel);
        window.show();
        repaint();
    }

    void repaint()
    {
        QCoreApplication::processEvents();
        window.repaint();
    }
};

PanelBench& bench()
{
    static PanelBench shared;
    return shared;
}

void BM_OpenTheOverlay(benchmark::State& run)
{
    PanelBench& b = bench();
    for (auto _ : run)
        b.open();
}
BENCHMARK(BM_OpenTheOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectAllOf5000(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    b.state->panelFocus.setHasFocus(true);
    for (auto _ : run) {
        b.state->selectLibraryItem(LibraryItemRef::contact("c0"), kAll, 1, {});
        const QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        b.state->handleLibraryKey(selectAll);
        b.repaint();
    }
}
BENCHMARK(BM_SelectAllOf5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarqueeResultOf1000Rows(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    const QList<LibraryItemRef>& items = b.state->columnItems(kAll);
    int offset = 0;
    b.state->beginMarquee(kAll, false);
    for (auto _ : run) {
        QSet<LibraryItemRef> hits;
        for (int i = offset; i < offset + 1000; ++i)
            hits.insert(items.at(i));
        offset = (offset + 1) % 100; // every pointer move changes the rectangle a little
        b.state->applyMarqueeResult(kAll, hits);
        b.repaint();
    }
}
BENCHMARK(BM_MarqueeResultOf1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildAfterAnEditWith5000Selected(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    b.state->selectLibraryItem(LibraryItemRef::contact("c0"), kAll, 1, {});
    b.state->panelFocus.setHasFocus(true);
    const QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    b.state->handleLibraryKey(selectAll);
    int round = 0;
    for (auto _ : run) {
        b.library.groups.find(QStringLiteral("g0"))->name = QStringLiteral("그룹 %1").arg(++round);
        b.state->libraryPanelChanged();
        b.repaint();
    }
    if (b.state->selection.size() != 5000)
        run.SkipWithError("the selection was not kept");
}
BENCHMARK(BM_RebuildAfterAnEditWith5000Selected)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoverAndDropADraggedGroup(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    // The root column lists g0, g10, … ; g20's column is open, and g10 is dragged between g20 and g30.
    b.state->selectLibraryItem(LibraryItemRef::group("g20"), std::nullopt, 0, {});
    b.repaint();
    workspace::LibraryColumnList* root = b.panel->columnView(std::nullopt)->list();
    bool toThirty = true;
    for (auto _ : run) {
        const QString target = toThirty ? QStringLiteral("g30") : QStringLiteral("g20");
        const QString source = toThirty ? QStringLiteral("g20") : QStringLiteral("g30");
        const data::LibraryDragPayload payload{{LibraryItemRef::group("g10")}, std::nullopt};
        const std::unique_ptr<QMimeData> mime(workspace::encodeLibraryDragPayload(payload));
        workspace::LibraryRowWidget* row = root->rowWidgetFor(LibraryItemRef::group(target));
        const QPoint at = row ? row->geometry().center() : QPoint(10, 10);
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root->viewport(), &move);
        b.repaint();
        b.state->dropLibraryItems({{LibraryItemRef::group("g10")}, source}, target, false);
        b.repaint();
        toThirty = !toThirty;
    }
}
BENCHMARK(BM_HoverAndDropADraggedGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
