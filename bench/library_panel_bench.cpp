// The library panel over 5,000 watermark texts in 200 groups. Each case times one user event, from the event
// to a finished repaint of the panel (offscreen): opening the overlay, select-all, one pointer move of a
// marquee spanning 1,000 rows, the rebuild after an edit with 5,000 rows selected, hovering a dragged group
// over a group row, and dropping it there. Every repetition is a single event, so the median and max
// aggregates are the median and worst event. Nothing here saves: the screen's queued save runs apart.
#include "data/library_operations.h"
#include "shell/kit/marquee_selection_area.h"
#include "workspace/library/library_column_list.h"
#include "workspace/library/library_column_view.h"
#include "workspace/library/library_drag_mime.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/library_text_metrics.h"
#include "workspace/library/watermark_library_panel.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace dorvalink;
using data::LibraryItemRef;
using workspace::LibraryColumn;
using workspace::WatermarkLibraryPanel;
using workspace::WatermarkLibraryPanelState;

const QString kAll = data::kAllContactsColumn;
constexpr int kEventsPerCase = 40;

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
        inputs.editLibrary = [this](const workspace::LibraryEdit& edit) { edit(library); };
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

    void selectAllTexts()
    {
        state->selectLibraryItem(LibraryItemRef::contact("c0"), kAll, 1, {});
        state->panelFocus.setHasFocus(true);
        const QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        state->handleLibraryKey(selectAll);
        repaint();
    }
};

PanelBench& bench()
{
    static PanelBench shared;
    return shared;
}

double worst(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
}

// One event per repetition: the aggregates are then figures per event.
void perEvent(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(kEventsPerCase)
        ->ComputeStatistics("max", worst)
        ->ReportAggregatesOnly(true);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void BM_OpenTheOverlay(benchmark::State& run)
{
    PanelBench& b = bench();
    for (auto _ : run)
        b.open();
}
BENCHMARK(BM_OpenTheOverlay)->Apply(perEvent);

void BM_SelectAllOf5000(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    b.state->selectLibraryItem(LibraryItemRef::contact("c0"), kAll, 1, {});
    b.state->panelFocus.setHasFocus(true);
    b.repaint();
    for (auto _ : run) {
        const QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        b.state->handleLibraryKey(selectAll);
        b.repaint();
    }
    if (b.state->selection.size() != 5000)
        run.SkipWithError("select-all did not select every text");
}
BENCHMARK(BM_SelectAllOf5000)->Apply(perEvent);

// A marquee in the all-watermarks column, started in the free strip below the scrolled-down list and dragged
// upwards while the list scrolls back 1,000 rows; each timed event is one pointer move that lets one row in
// or out of the box.
void BM_MarqueeMoveOver1000Rows(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    shell::MarqueeSelectionArea* area = b.panel->columnView(kAll)->marquee();
    QScrollBar* scroll = b.panel->columnView(kAll)->list()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    b.repaint();
    const int x = area->width() / 2;
    const int pressY = area->height() - 20;
    const int topY = 120;
    sendMouse(area, QEvent::MouseButtonPress, {x, pressY}, Qt::LeftButton);
    sendMouse(area, QEvent::MouseMove, {x, pressY - 30}, Qt::LeftButton);
    while (b.state->selection.size() < 1000 && scroll->value() > scroll->minimum()) {
        scroll->setValue(scroll->value() - 200);
        sendMouse(area, QEvent::MouseMove, {x, topY}, Qt::LeftButton);
        b.repaint();
    }
    if (b.state->selection.size() < 1000) {
        run.SkipWithError("the marquee did not reach 1,000 rows");
        return;
    }
    bool down = false;
    for (auto _ : run) {
        down = !down;
        sendMouse(area, QEvent::MouseMove, {x, down ? topY + 40 : topY}, Qt::LeftButton);
        b.repaint();
    }
    sendMouse(area, QEvent::MouseButtonRelease, {x, topY}, Qt::NoButton);
    b.repaint();
}
BENCHMARK(BM_MarqueeMoveOver1000Rows)->Apply(perEvent);

void BM_RebuildAfterAnEditWith5000Selected(benchmark::State& run)
{
    PanelBench& b = bench();
    b.open();
    b.selectAllTexts();
    static int round = 0;
    for (auto _ : run) {
        b.library.groups.find(QStringLiteral("g0"))->name = QStringLiteral("그룹 %1").arg(++round);
        b.state->libraryPanelChanged();
        b.repaint();
    }
    if (b.state->selection.size() != 5000)
        run.SkipWithError("the selection was not kept");
}
BENCHMARK(BM_RebuildAfterAnEditWith5000Selected)->Apply(perEvent);

// The root column lists g0, g10, g20, …; g10 is dragged from g20's column (open) onto the row of g30 and
// back, so every drop changes the library.
struct GroupDrag {
    QString source;
    QString target;
};

GroupDrag nextGroupDrag()
{
    static bool toThirty = false;
    toThirty = !toThirty;
    return toThirty ? GroupDrag{QStringLiteral("g20"), QStringLiteral("g30")}
                    : GroupDrag{QStringLiteral("g30"), QStringLiteral("g20")};
}

std::unique_ptr<QMimeData> groupDragMime(const GroupDrag& drag)
{
    const data::LibraryDragPayload payload{{LibraryItemRef::group("g10")}, drag.source};
    return std::unique_ptr<QMimeData>(workspace::encodeLibraryDragPayload(payload));
}

QPoint rowCentre(workspace::LibraryColumnList* list, const QString& group)
{
    workspace::LibraryRowWidget* row = list->rowWidgetFor(LibraryItemRef::group(group));
    return row ? row->geometry().center() : QPoint(10, 10);
}

workspace::LibraryColumnList* openRootForDrags(PanelBench& b)
{
    b.open();
    b.state->selectLibraryItem(LibraryItemRef::group("g20"), std::nullopt, 0, {});
    b.repaint();
    return b.panel->columnView(std::nullopt)->list();
}

void BM_HoverADraggedGroup(benchmark::State& run)
{
    PanelBench& b = bench();
    workspace::LibraryColumnList* root = openRootForDrags(b);
    const GroupDrag drag{QStringLiteral("g20"), QStringLiteral("g30")};
    const std::unique_ptr<QMimeData> mime = groupDragMime(drag);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root->viewport(), &enter);
    bool onTarget = false;
    for (auto _ : run) {
        onTarget = !onTarget; // in turn onto two group rows that take it: each move moves the frame
        const QPoint at = rowCentre(root, onTarget ? drag.target : QStringLiteral("g40"));
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root->viewport(), &move);
        b.repaint();
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(root->viewport(), &leave);
}
BENCHMARK(BM_HoverADraggedGroup)->Apply(perEvent);

void BM_DropADraggedGroup(benchmark::State& run)
{
    PanelBench& b = bench();
    workspace::LibraryColumnList* root = openRootForDrags(b);
    for (auto _ : run) {
        run.PauseTiming();
        const GroupDrag drag = nextGroupDrag();
        const std::unique_ptr<QMimeData> mime = groupDragMime(drag);
        const QPoint at = rowCentre(root, drag.target);
        // Qt hands moves and the drop only to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root->viewport(), &move);
        b.repaint();
        run.ResumeTiming();
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root->viewport(), &drop);
        b.repaint();
    }
    if (!b.library.groups.find(QStringLiteral("g20"))->children.contains(QStringLiteral("g10"))
        && !b.library.groups.find(QStringLiteral("g30"))->children.contains(QStringLiteral("g10")))
        run.SkipWithError("the drops changed nothing");
}
BENCHMARK(BM_DropADraggedGroup)->Apply(perEvent);

} // namespace
