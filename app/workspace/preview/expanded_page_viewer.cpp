/*
 * Builds the page area and footer, then shows whatever the PageViewerController holds. User
 * actions go to the controller and do not touch the widgets directly; its changed() signal leads
 * to resync(), which sets the changing parts again from the controller's state. A language change
 * goes through retranslate(), which ends in the same resync(). The widgets must exist before the
 * controller is connected, and the controller must exist before the first resync().
 */
#include "workspace/preview/expanded_page_viewer.h"

#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/dialog_layout.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/text_size.h"
#include "workspace/preview/chevron_icons.h"
#include "workspace/preview/zoomable_page_area.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {
namespace {

constexpr int kFooterHeight = 42;
constexpr int kFooterButtonSide = 28;

QString translated(const QString& korean)
{
    return shell::translateForContext(korean);
}

} // namespace

ExpandedPageViewer::ExpandedPageViewer(const QString& path, int initialPage, PageViewerCallbacks callbacks,
                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("expanded-pages-") + path);

    auto* pageHolder = new QWidget(this);
    // Page area, spinner and message share one grid cell and lie on top of each other; resync()
    // decides which of the latter two is visible.
    auto* stack = new QGridLayout(pageHolder);
    stack->setContentsMargins(0, 0, 0, 0);
    m_pageArea = new ZoomablePageArea(pageHolder);
    m_pageArea->setObjectName(QStringLiteral("preview-zoom-") + path);
    stack->addWidget(m_pageArea, 0, 0);
    m_pageSpinner = new shell::ProgressRing(32, pageHolder);
    stack->addWidget(m_pageSpinner, 0, 0, Qt::AlignCenter);
    m_pageError = new QLabel(pageHolder);
    m_pageError->setAlignment(Qt::AlignCenter);
    m_pageError->setWordWrap(true);
    shell::setTextSize(m_pageError, 13);
    m_pageError->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    stack->addWidget(m_pageError, 0, 0, Qt::AlignCenter);
    // Takes up no room: it only carries the shown page's index in its object name, which resync()
    // keeps up to date.
    m_renderedMarker = new QWidget(pageHolder);
    m_renderedMarker->setFixedSize(0, 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pageHolder, 1);
    column->addWidget(buildFooter(std::move(onClose)));

    // The controller starts counting pages at once: the view is ready for its first change.
    m_controller = std::make_unique<PageViewerController>(std::move(callbacks), initialPage);
    connect(m_controller.get(), &PageViewerController::changed, this, &ExpandedPageViewer::resync);
    shell::followUiLanguage(this, [this] { retranslate(); });
    // Sets the first texts and, through resync(), picks up whatever the controller changed before
    // its signal was connected.
    retranslate();
}

ExpandedPageViewer::~ExpandedPageViewer()
{
    // The pictures go with the controller; the page area lets go of its copy first.
    m_pageArea->setPicture(nullptr);
    // The child widgets are still alive here, as the base destructor deletes them later. resync()
    // must not run after this, because it dereferences the controller.
    m_controller.reset();
}

// Runs before the controller exists. The button and field handlers capture `this` and look the
// controller up only when they are triggered.
QWidget* ExpandedPageViewer::buildFooter(std::function<void()> onClose)
{
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("expanded-preview-footer"));
    m_footer->setFixedHeight(kFooterHeight);
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(8, 0, 10, 0);
    row->setSpacing(4);

    // The buttons get their tool tips in retranslate(), so that these follow the language.
    const auto footerButton = [&](const QString& icon, std::function<void()> action, const QString& key) {
        QToolButton* button = shell::appIconButton(icon, std::move(action), {{}, key, 18, kFooterButtonSide}, m_footer);
        button->setFixedSize(kFooterButtonSide, kFooterButtonSide);
        return button;
    };
    m_close = footerButton(QStringLiteral("close"), std::move(onClose), QStringLiteral("preview-close"));
    m_previous = footerButton(QStringLiteral("chevron_right"), [this] { m_controller->goToPreviousPage(); },
                              QStringLiteral("expanded-page-previous"));
    // Replaces the right chevron given at creation with its mirrored form.
    m_previous->setIcon(chevronIcon(true, shell::kDefaultIconColor));
    m_next = footerButton(QStringLiteral("chevron_right"), [this] { m_controller->goToNextPage(); },
                          QStringLiteral("expanded-page-next"));

    m_pageNumber = new QLineEdit(m_footer);
    m_pageNumber->setObjectName(QStringLiteral("expanded-page-number"));
    m_pageNumber->setFixedHeight(kFooterButtonSide);
    m_pageNumber->setAlignment(Qt::AlignCenter);
    // Lets only digits in but does not check the page range. The pattern also accepts an empty
    // text, so the field can be cleared, and Enter still reaches submitPageNumber() then, because
    // returnPressed needs acceptable input.
    m_pageNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pageNumber));
    m_pageNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    shell::setTextSize(m_pageNumber, 12);
    // textEdited fires for the user's typing but not for setText(), so the text that resync()
    // writes does not come back as input.
    connect(m_pageNumber, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller->setPageNumberText(text); });
    connect(m_pageNumber, &QLineEdit::returnPressed, this, [this] { m_controller->submitPageNumber(); });

    m_pageCount = new QLabel(m_footer);
    m_pageCount->setObjectName(QStringLiteral("expanded-page-count"));
    shell::setTextSize(m_pageCount, 12);

    // The slot keeps its 14 pixels while the ring is hidden, so the status line does not shift
    // when loading starts or ends.
    auto* ringSlot = new QWidget(m_footer);
    ringSlot->setFixedSize(14, 14);
    m_loadingRing = new shell::ProgressRing(14, ringSlot);
    m_loadingRing->setStrokeWidth(2);

    m_status = new shell::PlainTextLine({}, m_footer);
    m_status->setObjectName(QStringLiteral("expanded-preview-status"));
    shell::setTextSize(m_status, 11.5);
    QPalette muted = m_status->palette();
    muted.setColor(QPalette::WindowText, shell::appPaletteOf(this).mutedText);
    m_status->setPalette(muted);

    row->addWidget(m_close);
    row->addSpacing(6);
    row->addWidget(m_previous);
    row->addWidget(m_pageNumber);
    row->addWidget(m_pageCount);
    row->addWidget(m_next);
    row->addSpacing(6);
    row->addWidget(ringSlot);
    row->addSpacing(4);
    // The stretch gives the status line all the width the other controls leave.
    row->addWidget(m_status, 1);
    return m_footer;
}

// Sets the texts that depend on the language alone. The error message and status are translated in
// resync(), so it has to run as well.
void ExpandedPageViewer::retranslate()
{
    m_close->setToolTip(translated(QStringLiteral("목록으로 돌아가기 (Esc)")));
    m_previous->setToolTip(translated(QStringLiteral("이전 페이지")));
    m_next->setToolTip(translated(QStringLiteral("다음 페이지")));
    m_pageNumber->setAccessibleName(translated(QStringLiteral("페이지 번호")));
    resync();
}

// Can be called at any time while the controller exists: it derives everything from the present
// state and keeps none of its own.
void ExpandedPageViewer::resync()
{
    const PageViewerController& viewer = *m_controller;
    const PagePicturePtr& shown = viewer.shownPage();
    // Many changes concern only the status or the number field; the page area is then not handed
    // the same picture again.
    if (m_pageArea->picture() != shown)
        m_pageArea->setPicture(shown);
    // With a page shown, neither spinner nor message appears, even if there is an error. Without a
    // page, an error shows the message and no error shows the spinner.
    m_pageSpinner->setVisible(!shown && !viewer.errorText());
    m_pageError->setVisible(!shown && viewer.errorText());
    m_pageError->setText(translated(QStringLiteral("페이지를 열지 못했습니다.")));
    m_renderedMarker->setVisible(static_cast<bool>(shown));
    // The name is emptied when no page is shown, so a lookup by name does not find an earlier
    // page.
    m_renderedMarker->setObjectName(viewer.shownPageIndex()
                                        ? QStringLiteral("expanded-rendered-page-%1").arg(*viewer.shownPageIndex())
                                        : QString());

    m_previous->setEnabled(viewer.canGoToPreviousPage());
    m_next->setEnabled(viewer.canGoToNextPage());
    m_pageNumber->setEnabled(viewer.canEditPageNumber());
    m_pageNumber->setFixedWidth(pageNumberFieldWidth(viewer.pageCount()));
    // setText() moves the caret to the end, so writing an equal text back would disturb someone
    // typing in the middle of the number.
    if (m_pageNumber->text() != viewer.pageNumberText())
        m_pageNumber->setText(viewer.pageNumberText());
    // Reads "/ 12" for twelve pages, and "/ …" as long as the count is 0.
    m_pageCount->setText(QStringLiteral("/ ") +
                         (viewer.pageCount() > 0 ? QString::number(viewer.pageCount()) : QStringLiteral("…")));
    m_loadingRing->setVisible(viewer.isLoading());

    const QString status = translated(viewer.statusText());
    m_status->setText(status);
    // On an error the tool tip gives the controller's error text as it is, untranslated, while the
    // line itself keeps the translated status.
    m_status->setToolTip(viewer.errorText() ? *viewer.errorText() : status);
}

} // namespace dorvalink::workspace
