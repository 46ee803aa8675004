/*
 * Shows a running export and its outcome: progress bar with a plane, texts, finished folders and
 * buttons. Snapshots reach onSnapshot, which stores them and calls refresh, at once or through a
 * short timer. refresh derives one view from the snapshot and the dialog's own flags and copies it
 * into the widgets, so a change of state goes into one of those two and is followed by refresh. A
 * full success plays the sound, then marks the completion as shown and, with animations on, sends
 * the plane off across the window. Both coroutines recheck that the dialog exists after waiting.
 */
#include "workspace/export_dialog/export_progress_dialog.h"

#include "common/async.h"
#include "export/export_progress_notifier.h"
#include "localization/app_localizations.h"
#include "shell/kit/animation_settings.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/brand_wordmark.h"
#include "shell/kit/text_size.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

namespace {

constexpr int kPlaneWidth = 68;
constexpr int kPlaneHeight = 46;
constexpr int kTrackHeight = 62;
constexpr int kBarHeight = 8;
constexpr int kBarBottomGap = 5;

// The curve the plane moves along the bar with, and the one it flies away with.
QEasingCurve cubicBezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

QEasingCurve planeMoveCurve()
{
    return cubicBezier({0.215, 0.61}, {0.355, 1.0});
}

QEasingCurve planeFlightCurve()
{
    return cubicBezier({0.55, 0.055}, {0.675, 0.19});
}

QPixmap planePixmap(qreal devicePixelRatio)
{
    QPixmap source(QString::fromLatin1(kExportPlaneAsset));
    if (source.isNull())
        return {};
    // Scaled to device pixels and then tagged with the ratio: at a ratio of 2 the image is fitted
    // into 136 x 92 pixels and drawn in a 68 x 46 area, sharp rather than stretched.
    QPixmap scaled = source.scaled(QSize(kPlaneWidth, kPlaneHeight) * devicePixelRatio, Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QLabel* makePlaneLabel(const QString& key, QWidget* parent)
{
    auto* plane = new QLabel(parent);
    plane->setObjectName(key);
    plane->setFixedSize(kPlaneWidth, kPlaneHeight);
    plane->setAlignment(Qt::AlignCenter);
    plane->setPixmap(planePixmap(parent->devicePixelRatioF()));
    plane->setAttribute(Qt::WA_TransparentForMouseEvents);
    return plane;
}

// A label that shows at most `lines` lines and ends with an ellipsis when the text needs more.
class LineLimitedLabel : public QWidget {
public:
    LineLimitedLabel(int lines, QWidget* parent) : QWidget(parent), m_lines(lines)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setToolTip(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }

    QSize sizeHint() const override { return {100, QFontMetrics(font()).lineSpacing() * m_lines}; }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        int y = 0;
        int drawn = 0;
        while (drawn < m_lines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width());
            const bool last = drawn == m_lines - 1;
            // Everything from this line's start, not just what fits on it, so that the ellipsis
            // replaces text the layout would have wrapped.
            const QString rest = m_text.mid(line.textStart());
            if (last && line.textStart() + line.textLength() < m_text.size()) {
                painter.drawText(QPoint(0, y + metrics.ascent()),
                                 metrics.elidedText(rest.simplified(), Qt::ElideRight, width()));
            } else {
                painter.drawText(QPoint(0, y + metrics.ascent()), m_text.mid(line.textStart(), line.textLength()));
            }
            y += metrics.lineSpacing();
            ++drawn;
        }
        layout.endLayout();
    }

private:
    int m_lines;
    QString m_text;
};

QLabel* makeTextLabel(QVBoxLayout* layout, const QString& key, int pixels, bool selectable = false)
{
    auto* label = new QLabel;
    label->setObjectName(key);
    label->setWordWrap(true);
    shell::setTextSize(label, pixels);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden labels take no room in the layout, so a text without content leaves no gap; showText
    // brings the label back.
    label->hide();
    layout->addWidget(label);
    return label;
}

void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// The progress bar: a rounded strip filled by the shown fraction.
class ExportProgressBarStrip : public QWidget {
public:
    explicit ExportProgressBarStrip(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("export-progress-bar"));
        setFixedHeight(kBarHeight);
    }

    double value() const { return m_value; }
    void setValue(double value)
    {
        if (value == m_value)
            return;
        m_value = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = palette().color(QPalette::Highlight);
        track.setAlphaF(0.22f);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), kBarHeight / 2.0, kBarHeight / 2.0);
        if (m_value <= 0)
            return;
        QRectF filled = rect();
        // Kept at least as wide as the bar is high, since the two end radii of 4 need 8 pixels: in
        // a 400-pixel bar a fraction of 0.01 gives 4 and is drawn as 8.
        filled.setWidth(std::max(double(kBarHeight), filled.width() * m_value));
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(filled, kBarHeight / 2.0, kBarHeight / 2.0);
    }

private:
    double m_value = 0;
};

// The track: the bar along its bottom and the plane riding above it at the shown fraction.
class ExportPlaneTrack : public QWidget {
public:
    explicit ExportPlaneTrack(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(kTrackHeight);
        m_bar = new ExportProgressBarStrip(this);
        m_plane = makePlaneLabel(QStringLiteral("export-plane"), this);
        m_opacity = new QGraphicsOpacityEffect(m_plane);
        m_opacity->setOpacity(1);
        // Off while the plane is fully drawn: an effect renders the label through a pixmap of its own on
        // every step of its move.
        m_opacity->setEnabled(false);
        m_plane->setGraphicsEffect(m_opacity);
        m_move = new QVariantAnimation(this);
        m_move->setDuration(ExportProgressDialog::kPlaneMoveMs);
        m_move->setEasingCurve(planeMoveCurve());
        connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& x) { placePlane(x.toDouble()); });
    }

    ExportProgressBarStrip* bar() const { return m_bar; }
    QLabel* plane() const { return m_plane; }

    void setFraction(double fraction)
    {
        m_bar->setValue(fraction);
        if (fraction == m_fraction && m_laidOut)
            return;
        m_fraction = fraction;
        const double target = planeLeftFor(fraction);
        if (!m_laidOut || !shell::animationsEnabled()) {
            m_move->stop();
            placePlane(target);
            return;
        }
        m_move->stop();
        // Starts from where the plane is now, so a new fraction arriving in mid-move changes its
        // course without a jump back.
        m_move->setStartValue(double(m_plane->x()));
        m_move->setEndValue(target);
        m_move->start();
    }

    // Once the plane has flown off, the one on the bar stays invisible.
    void hidePlane()
    {
        // The effect was disabled in the constructor, so setting the opacity alone would change
        // nothing on screen. The label stays visible to Qt, unlike after hide(), and keeps its
        // place.
        m_opacity->setOpacity(0);
        m_opacity->setEnabled(true);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_bar->setGeometry(0, height() - kBarBottomGap - kBarHeight, width(), kBarHeight);
        // A move under way was aimed at a position for the old width, so it is dropped and the
        // plane is placed directly.
        m_move->stop();
        placePlane(planeLeftFor(m_fraction));
        m_laidOut = true;
    }

private:
    // The plane's left edge travels the width less the plane itself: in a 468-pixel track 0.5
    // gives (468 - 68) * 0.5 = 200, and 1 puts its right edge at the end of the track.
    double planeLeftFor(double fraction) const { return (width() - kPlaneWidth) * fraction; }
    void placePlane(double left)
    {
        // With a track height of 62 the bar starts at 62 - 5 - 8 = 49 and the plane at 49 - 46 + 3
        // = 6, so the plane's label overlaps the top 3 pixels of the bar.
        m_plane->move(int(std::lround(left)), height() - kBarBottomGap - kBarHeight - kPlaneHeight + 3);
    }

    ExportProgressBarStrip* m_bar;
    QLabel* m_plane;
    QGraphicsOpacityEffect* m_opacity;
    QVariantAnimation* m_move;
    double m_fraction = 0;
    bool m_laidOut = false;
};

// m_notifier is read from the m_inputs member after the move, so m_inputs has to be declared
// before it.
ExportProgressDialog::ExportProgressDialog(ExportProgressDialogInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_notifier(m_inputs.snapshots.get())
{
    setObjectName(QStringLiteral("export-progress-dialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    m_stoppedIcon = new QLabel(this);
    m_stoppedIcon->setObjectName(QStringLiteral("export-stopped-icon"));
    m_stoppedIcon->setPixmap(shell::makeAppIcon(QStringLiteral("warning_amber"), shell::amberAccent()).pixmap(30, 30));
    m_stoppedIcon->setFixedSize(30, 30);
    m_stoppedIcon->hide();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("export-title"));
    shell::setTextSize(m_title, 20, QFont::Bold);
    titleRow->addWidget(m_stoppedIcon);
    titleRow->addWidget(m_title, 1);
    outer->addLayout(titleRow);

    auto* body = new QWidget(this);
    // One fixed size for all phases: longer texts and folder lists go into the scroll area instead
    // of resizing the dialog.
    body->setFixedSize(kBodyWidth, kBodyHeight);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    outer->addWidget(body);

    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(6);
    brandRow->addStretch(1);
    auto* brandIcon = new QLabel(body);
    brandIcon->setObjectName(QStringLiteral("export-brand-icon"));
    brandIcon->setFixedSize(18, 18);
    brandIcon->setScaledContents(true);
    brandIcon->setPixmap(QPixmap(QString::fromLatin1(kExportBrandIconAsset)));
    QLabel* wordmark = shell::makeBrandImage(body, shell::wordmarkAssetFor(this), 18, QStringLiteral("export-wordmark"));
    wordmark->setFixedSize(92, 18);
    wordmark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    brandRow->addWidget(brandIcon);
    brandRow->addWidget(wordmark);
    column->addLayout(brandRow);

    m_planeTrack = new ExportPlaneTrack(body);
    m_track = m_planeTrack;
    m_bar = m_planeTrack->bar();
    column->addWidget(m_track);

    m_progressLabel = new QLabel(body);
    m_progressLabel->setObjectName(QStringLiteral("export-progress-label"));
    shell::setTextSize(m_progressLabel, 13);
    column->addWidget(m_progressLabel);

    m_stageRow = new QWidget(body);
    m_stageRow->setObjectName(QStringLiteral("export-stage-row"));
    m_stageRow->setFixedHeight(28);
    auto* stageLayout = new QHBoxLayout(m_stageRow);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    auto* stage = new LineLimitedLabel(2, m_stageRow);
    stage->setObjectName(QStringLiteral("export-stage-label"));
    shell::setTextSize(stage, 12);
    stageLayout->addWidget(stage);
    m_stageLabel = stage;
    column->addWidget(m_stageRow);

    m_scroll = new QScrollArea(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* scrolled = new QWidget;
    auto* lines = new QVBoxLayout(scrolled);
    lines->setContentsMargins(0, 0, 8, 0);
    lines->setSpacing(6);
    m_limitHint = makeTextLabel(lines, QStringLiteral("export-memory-stopped-hint"), 14);
    m_limitCounts = makeTextLabel(lines, QStringLiteral("export-stopped-counts"), 13);
    m_limitAdvice = makeTextLabel(lines, QStringLiteral("export-memory-advice"), 13);
    m_workload = makeTextLabel(lines, QStringLiteral("export-workload-label"), 12);
    m_stopping = makeTextLabel(lines, QStringLiteral("export-stopping-message"), 13);
    m_elapsed = makeTextLabel(lines, QStringLiteral("export-elapsed"), 12);
    m_raster = makeTextLabel(lines, QStringLiteral("export-page-progress"), 12);
    m_stoppedMessage = makeTextLabel(lines, QStringLiteral("export-stopped-message"), 13);
    m_finalStatus = makeTextLabel(lines, QStringLiteral("export-final-status"), 13);
    m_outputPath = makeTextLabel(lines, QStringLiteral("export-output-path"), 12, true);
    m_foldersLabel = makeTextLabel(lines, QStringLiteral("export-completed-folders"), 13);
    m_foldersHint = makeTextLabel(lines, QStringLiteral("export-completed-folders-hint"), 12);
    m_folderRows = new QWidget(scrolled);
    m_folderRowsLayout = new QVBoxLayout(m_folderRows);
    m_folderRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_folderRowsLayout->setSpacing(2);
    lines->addWidget(m_folderRows);
    m_folderError = makeTextLabel(lines, QStringLiteral("export-folder-error"), 12);
    m_folderError->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).caution.name()));
    m_failuresTitle = makeTextLabel(lines, QStringLiteral("export-failures-title"), 13);
    shell::setTextSize(m_failuresTitle, 13, QFont::Bold);
    m_failures = makeTextLabel(lines, QStringLiteral("export-failures"), 12, true);
    lines->addStretch(1);
    m_scroll->setWidget(scrolled);
    column->addWidget(m_scroll, 1);

    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_stopButton = shell::makeAppButton(texts.stopButton(), shell::AppButtonVariant::outlined,
                                        QStringLiteral("export-stop"), body);
    shell::appTooltip(m_stopButton, texts.stoppingSafelyMessage());
    m_closeButton = shell::makeAppButton(texts.closeButton(), shell::AppButtonVariant::text,
                                         QStringLiteral("export-return-settings"), body);
    m_openFolderButton = shell::makeAppButton(texts.openFolderButton(), shell::AppButtonVariant::filled,
                                              QStringLiteral("export-open-folder"), body);
    for (QPushButton* button : {m_stopButton, m_closeButton, m_openFolderButton})
        button->setMinimumHeight(40);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_openFolderButton);
    column->addLayout(buttons);

    connect(m_stopButton, &QPushButton::clicked, this, [this] { onStopPressed(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        Q_EMIT closeRequested();
        shell::closeDialogWith(this, QVariant::fromValue(int(ExportDialogAction::close)));
    });
    connect(m_openFolderButton, &QPushButton::clicked, this, [this] {
        if (m_snapshot.outputFolderPath)
            openFolderFromDialog(*m_snapshot.outputFolderPath);
    });

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRunningRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_flightTimer = new QTimer(this);
    m_flightTimer->setSingleShot(true);
    m_flightTimer->setInterval(kFlightDelayMs);
    connect(m_flightTimer, &QTimer::timeout, this, [this] { startPlaneFlight(); });
    m_flightController = new QVariantAnimation(this);
    m_flightController->setDuration(kFlightMs);
    m_flightController->setStartValue(0.0);
    m_flightController->setEndValue(1.0);
    // Runs when the plane has reached the end. deleteLater leaves the overlay and its label, which
    // the animation has just moved, in place until control is back in the event loop.
    connect(m_flightController, &QVariantAnimation::finished, this, [this] {
        if (m_flightOverlay)
            m_flightOverlay->deleteLater();
        m_flightOverlay = nullptr;
        Q_EMIT flightFinished();
    });

    if (m_notifier) {
        // The signal brings later snapshots, so the current one is fetched here for the first
        // refresh.
        m_snapshot = m_notifier->value();
        connect(m_notifier, &exporting::ExportProgressNotifier::published, this,
                [this](const exporting::ExportProgressSnapshot& snapshot) { onSnapshot(snapshot); });
    }
    refresh();
}

ExportProgressDialog::~ExportProgressDialog()
{
    // Cut off first, so that a snapshot published while the members are being taken down cannot
    // reach onSnapshot. The base class would disconnect it only after they are gone.
    if (m_notifier)
        disconnect(m_notifier, nullptr, this, nullptr);
    m_flightTimer->stop();
    m_flightController->stop();
    // The overlay is a child of window(), which may be a widget above this dialog and would then
    // keep it after the dialog has gone.
    delete m_flightOverlay.data();
    // Closing the dialog always ends the completion sound, also one still loading its bytes.
    m_completionSound->silence();
    shell::stopCompletionSound(m_completionSound);
}

void ExportProgressDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Going back is refused while the run runs, and closes the dialog without a result afterwards.
        if (!m_view.running)
            shell::closeDialog(this);
        // Accepted in both cases, so a refused Escape does not travel on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExportProgressDialog::onSnapshot(const exporting::ExportProgressSnapshot& snapshot)
{
    // A change of phase shows at once; progress within the same running phase waits for the next refresh.
    const bool samePhaseRunning = snapshot.phase == m_snapshot.phase && exporting::isRunningPhase(snapshot.phase);
    // Replaced after the phase comparison above, which needs the old one, and before the timer
    // check, so a delayed refresh shows the newest snapshot.
    m_snapshot = snapshot;
    if (exporting::isLimitStopPhase(snapshot.phase))
        stopFlight();
    // A success that saved less than planned, say 9 of 10, is not announced, and the flag keeps
    // repeated success snapshots from starting the sound again.
    if (snapshot.phase == exporting::ExportPhase::success && snapshot.saved == snapshot.planned
        && !m_completionAnnounced) {
        m_completionAnnounced = true;
        // The task is not kept: a QCoro task starts at once and runs on when its handle is
        // discarded.
        announceExportCompletion();
    }
    // A running timer is left alone. Restarting it for each snapshot would push the refresh back
    // as long as they arrive faster than its interval; this way those that fall within one
    // interval share one refresh.
    if (!samePhaseRunning)
        refresh();
    else if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void ExportProgressDialog::stopFlight()
{
    m_flightTimer->stop();
    // Stopped in mid-flight, the animation does not emit finished(), so the overlay has to be
    // removed here.
    m_flightController->stop();
    delete m_flightOverlay.data();
    m_flightOverlay = nullptr;
}

void ExportProgressDialog::onStopPressed()
{
    if (m_flags.stopPressed)
        return;
    // Set before refresh, so the view is rebuilt with the press before onStop runs. Further
    // presses return above, so this handler calls onStop at most once.
    m_flags.stopPressed = true;
    refresh();
    if (m_inputs.onStop)
        m_inputs.onStop();
}

void ExportProgressDialog::refresh()
{
    // This pass shows the current snapshot, so a refresh still waiting would repeat it.
    m_refreshTimer->stop();
    m_view = exportProgressView(m_snapshot, m_flags);
    m_title->setText(m_view.title);
    m_stoppedIcon->setVisible(m_view.limitStop);

    m_track->setVisible(!m_view.limitStop);
    m_progressLabel->setVisible(!m_view.limitStop);
    m_stageRow->setVisible(!m_view.limitStop);
    m_planeTrack->setFraction(m_view.barFraction);
    m_progressLabel->setText(m_view.progressLabel);
    static_cast<LineLimitedLabel*>(m_stageLabel)->setText(m_view.stageLine);

    showText(m_limitHint, m_view.limitHint);
    showText(m_limitCounts, m_view.limitCounts);
    showText(m_limitAdvice, m_view.limitAdvice);
    showText(m_workload, m_view.workloadLabel);
    showText(m_stopping, m_view.stoppingMessage);
    showText(m_elapsed, m_view.elapsedLabel);
    showText(m_raster, m_view.rasterLabel);
    showText(m_stoppedMessage, m_view.stoppedMessage);
    showText(m_finalStatus, m_view.finalStatus);
    showText(m_outputPath, m_view.outputPath);
    showText(m_foldersLabel, m_view.completedFoldersLabel);
    showText(m_foldersHint, m_view.completedFoldersHint);
    rebuildFolderRows();
    showText(m_folderError, m_view.folderError);
    showText(m_failuresTitle, m_view.failuresTitle);
    showText(m_failures, m_view.failures);

    m_stopButton->setVisible(m_view.showStop);
    m_stopButton->setText(m_view.stopLabel);
    m_stopButton->setEnabled(m_view.stopEnabled);
    m_closeButton->setVisible(!m_view.running);
    m_closeButton->setText(m_view.closeLabel);
    m_openFolderButton->setText(m_view.openFolderLabel);
    m_openFolderButton->setEnabled(m_view.openFolderEnabled);
    QSizePolicy shared(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QSizePolicy natural(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_closeButton->setSizePolicy(m_view.limitStop ? shared : natural);
    m_openFolderButton->setSizePolicy(m_view.limitStop ? shared : natural);
}

// Folders only complete, in the order of the plan, so each refresh normally adds rows below the shown
// ones; rebuilding every row whenever one completed would cost a long run time that grows with its square.
void ExportProgressDialog::rebuildFolderRows()
{
    const QList<CompletedFolderRow>& folders = m_view.completedFolders;
    // The size is tested first because std::equal reads one folder for each shown path and would
    // run past a shorter list. Shown A, B and new A, B, C keeps both rows and adds C; new A, C
    // clears the rows and builds them again.
    const bool extendsShown = folders.size() >= m_shownFolderPaths.size()
                              && std::equal(m_shownFolderPaths.cbegin(), m_shownFolderPaths.cend(), folders.cbegin(),
                                            [](const QString& path, const CompletedFolderRow& row) { return path == row.path; });
    if (!extendsShown) {
        m_shownFolderPaths.clear();
        // takeAt hands over the layout item but leaves the widget with its parent, so both are
        // deleted; it returns null once the layout is empty.
        while (QLayoutItem* item = m_folderRowsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    for (qsizetype i = m_shownFolderPaths.size(); i < folders.size(); ++i) {
        m_folderRowsLayout->addWidget(makeFolderRow(folders[i]));
        m_shownFolderPaths.append(folders[i].path);
    }
    // Done after the new rows are added, since makeFolderRow gave them the previous state.
    // m_folderOpenEnabled holds what the buttons show, so the search through the rows is made just
    // when that changes.
    if (m_folderOpenEnabled != !m_flags.openingFolder) {
        m_folderOpenEnabled = !m_flags.openingFolder;
        for (QToolButton* open : m_folderRows->findChildren<QToolButton*>())
            open->setEnabled(m_folderOpenEnabled);
    }
    m_folderRows->setVisible(!folders.isEmpty());
}

QWidget* ExportProgressDialog::makeFolderRow(const CompletedFolderRow& folder)
{
    auto* row = new QWidget(m_folderRows);
    row->setObjectName(QStringLiteral("export-completed-folder"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new shell::AppIcon(QStringLiteral("check_circle"), 16.0, shell::appPaletteOf(this).positive, row));
    auto* name = new LineLimitedLabel(2, row);
    shell::setTextSize(name, 13);
    name->setText(folder.name);
    layout->addWidget(name, 1);
    // Copied for the lambda, because `folder` refers into m_view, which the next refresh replaces
    // while the row lives on.
    const QString path = folder.path;
    QToolButton* open = shell::appIconButton(
        QStringLiteral("folder_open"), [this, path] { openFolderFromDialog(path); },
        {shell::appLocalizationsOf().openFolderButton(), QString(), 20, 0}, row);
    open->setEnabled(m_folderOpenEnabled);
    layout->addWidget(open);
    return row;
}

QCoro::Task<void> ExportProgressDialog::announceExportCompletion()
{
    // The dialog can be closed and deleted while the sound task is awaited; QPointer turns null
    // then, and a plain `this` would dangle.
    const QPointer<ExportProgressDialog> self(this);
    QCoro::Task<void> playing = shell::playCompletionSound(m_completionSound);
    co_await std::move(playing);
    // self is tested first, as isVisible() on a deleted dialog would be invalid. A hidden dialog
    // ends here too and sends no completionShown.
    if (!self || !isVisible())
        co_return;
    m_flags.completionShown = true;
    refresh();
    Q_EMIT completionShown();
    if (!shell::animationsEnabled())
        co_return;
    // Waits for the event loop before the flight delay begins. The dialog as context drops the
    // call if it is deleted, and visibility is checked again because it may be hidden in between.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && m_flags.completionShown)
            m_flightTimer->start();
    });
}

void ExportProgressDialog::setFlightDelay(std::chrono::milliseconds delay)
{
    m_flightTimer->setInterval(delay);
}

void ExportProgressDialog::startPlaneFlight()
{
    // The plane flies over the whole window, so its overlay is a child of the window and positions
    // are mapped to it.
    QWidget* overlayParent = window();
    QLabel* barPlane = m_planeTrack->plane();
    // Without a visible, laid-out bar there is no starting point; flightFinished is still sent, so
    // a listener is not left waiting.
    if (!overlayParent || !m_bar->isVisible() || m_bar->width() <= 0 || !barPlane->isVisible()) {
        Q_EMIT flightFinished();
        return;
    }
    // Starts at the right end of the bar, the plane's place at fraction 1, even if its last move
    // is still under way; the height is taken from the plane itself.
    const QPoint start(m_bar->mapTo(overlayParent, QPoint(m_bar->width() - kPlaneWidth, 0)).x(),
                       barPlane->mapTo(overlayParent, QPoint(0, 0)).y());
    // One plane width beyond the right edge, so the plane is fully out of view: in a 1200-pixel
    // window it ends at 1268.
    const int endX = overlayParent->width() + kPlaneWidth;
    m_flightStarted = true;
    m_planeTrack->hidePlane();

    auto* overlay = new QWidget(overlayParent);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setGeometry(overlayParent->rect());
    QLabel* flying = makePlaneLabel(QStringLiteral("export-plane-flight"), overlay);
    flying->move(start);
    overlay->show();
    overlay->raise();
    m_flightOverlay = overlay;

    const QEasingCurve curve = planeFlightCurve();
    // Removes the step handler of an earlier flight and leaves the finished() connection made in
    // the constructor.
    disconnect(m_flightController, &QVariantAnimation::valueChanged, nullptr, nullptr);
    connect(m_flightController, &QVariantAnimation::valueChanged, flying, [flying, start, endX, curve](const QVariant& t) {
        // The animation runs evenly from 0 to 1 and the curve is applied here. From x 700 to 1268,
        // a curve value of 0.5 puts the plane at 700 + 568 * 0.5 = 984.
        flying->move(int(std::lround(start.x() + (endX - start.x()) * curve.valueForProgress(t.toDouble()))), start.y());
    });
    m_flightController->start();
}

// The path comes by value, so the coroutine keeps its own copy while it is suspended; a reference
// could point into a snapshot that has since been replaced.
QCoro::Task<void> ExportProgressDialog::openFolderFromDialog(QString path)
{
    const QPointer<ExportProgressDialog> self(this);
    // One opening at a time; the flag also disables the folder rows' buttons through refresh. A
    // missing openFolder callback ends it here as well.
    if (m_flags.openingFolder || !m_inputs.openFolder)
        co_return;
    m_flags.openingFolder = true;
    m_flags.folderError.reset();
    refresh();
    bool failed = false;
    // Covers the call and the wait. The failure is only noted, because the dialog may be gone by
    // now and m_flags must not be touched before the check of self.
    try {
        QCoro::Task<void> opening = m_inputs.openFolder(path);
        co_await std::move(opening);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        m_flags.folderError = shell::appLocalizationsOf().couldNotOpenFolderMessage();
    // Cleared after success and failure alike, or the folder rows' buttons would stay disabled and
    // later openings would be refused.
    m_flags.openingFolder = false;
    refresh();
}

} // namespace dorvalink::workspace
