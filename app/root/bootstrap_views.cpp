/*
 * Builds the pages for the time before the account services are ready. Both views assemble their
 * content first and then pass it to placeOnPage(), which lays it out with the corner widget and
 * sets up the focus handling. The error card picks its icon and buttons once, from the failure it
 * is given. Its texts come from retranslate() alone, which runs at the end of construction and is
 * also handed to followUiLanguage().
 */
#include "root/bootstrap_views.h"

#include "localization/app_localizations.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/brand_wordmark.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/text_size.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::root {

namespace {

constexpr int kWordmarkHeight = 96;
// The card's width: its texts wrap at the same measure in every language.
constexpr int kCardWidth = 430;
// Fixed rather than taken from the palette, so the error icon has the same colour whatever the
// theme.
const QColor kBrandBlue(0x49, 0x6C, 0xF1);

// Holds the keyboard focus on its page whenever the page shows: the window would otherwise hand it to the
// first control it finds, the corner's theme menu, which then starts out framed as if it had been chosen.
class FocusOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because placeOnPage() installs this filter on a widget only.
        if (event->type() == QEvent::Show)
            static_cast<QWidget*>(watched)->setFocus(Qt::OtherFocusReason);
        // The event is only observed: returning false lets the page handle it as usual.
        return false;
    }
};

// The page: `content` centred, `corner` in the top-right corner above it.
void placeOnPage(QWidget* page, QWidget* content, QWidget* corner)
{
    // Click focus keeps the page itself out of the Tab order, while a click on its empty area
    // still takes the focus away from a control.
    page->setFocusPolicy(Qt::ClickFocus);
    // The page is the filter's parent, so the filter lives exactly as long as the page needs it.
    page->installEventFilter(new FocusOnShow(page));
    auto* layers = new QGridLayout(page);
    layers->setContentsMargins(0, 0, 0, 0);
    // Content and corner share cell (0, 0). The content is therefore centred on the whole page,
    // and the corner's size does not push it sideways as a separate row or column would.
    layers->addWidget(content, 0, 0, Qt::AlignCenter);
    if (corner) {
        corner->setParent(page);
        layers->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
        // The two can overlap in a small window; raising the corner keeps its menus on top and
        // within reach of the mouse.
        corner->raise();
    }
}

} // namespace

BootstrapWaitingView::BootstrapWaitingView(QWidget* corner, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bootstrap-waiting-view"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(24);
    column->addWidget(shell::makeBrandWordmark(content, kWordmarkHeight, QStringLiteral("bootstrap-brand-logo")), 0,
                      Qt::AlignHCenter);
    column->addWidget(new shell::ProgressRing(26, content), 0, Qt::AlignHCenter);
    placeOnPage(this, content, corner);
}

BootstrapErrorCard::BootstrapErrorCard(BootstrapFailure failure, std::function<void()> onUseLocal,
                                       std::function<void()> onRetry, QWidget* corner, QWidget* parent)
    : QWidget(parent), m_failure(failure)
{
    setObjectName(QStringLiteral("bootstrap-error-card"));
    auto* card = new QWidget(this);
    card->setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(12);

    // A configuration failure changes three things: the icon, the texts and the missing retry
    // button.
    const bool configuration = failure == BootstrapFailure::configuration;
    auto* icon = new shell::AppIcon(QString::fromLatin1(configuration ? "settings_outlined" : "cloud_off"), 36.0,
                                    kBrandBlue, card);
    icon->setObjectName(QStringLiteral("bootstrap-error-icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("bootstrap-error-title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    shell::setTextSize(m_title, 20, QFont::Bold);
    column->addWidget(m_title);

    m_text = new QLabel(card);
    m_text->setObjectName(QStringLiteral("bootstrap-error-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    // QColor::name() gives the #rrggbb form that style sheets read: red, green and blue of 96 each
    // become color:#606060.
    m_text->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    column->addWidget(m_text);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // This stretch and the one after the buttons share the spare width, so one button or two sit
    // in the middle.
    buttons->addStretch();
    // Created without a label; retranslate() fills it in.
    m_useLocal = shell::makeAppButton(QString(), shell::AppButtonVariant::outlined,
                                      QStringLiteral("bootstrap-use-local"), card);
    // Called without a test, so onUseLocal must not be empty. onRetry has the same rule only for a
    // connection failure, because otherwise no button calls it.
    connect(m_useLocal, &QPushButton::clicked, this, [onUseLocal] { onUseLocal(); });
    buttons->addWidget(m_useLocal);
    // For a configuration failure m_retry stays null, which retranslate() has to allow for.
    if (!configuration) {
        m_retry = shell::makeAppButton(QString(), shell::AppButtonVariant::filled, QStringLiteral("bootstrap-retry"),
                                       card);
        shell::setAppButtonIcon(m_retry, QStringLiteral("refresh"));
        connect(m_retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
        buttons->addWidget(m_retry);
    }
    buttons->addStretch();
    column->addSpacing(8);
    column->addLayout(buttons);

    placeOnPage(this, card, corner);
    shell::followUiLanguage(this, [this] { retranslate(); });
    // Has to follow the creation of the labels and buttons, since retranslate() uses the title,
    // the text and the local-use button without a null check.
    retranslate();
}

void BootstrapErrorCard::retranslate()
{
    // Fetched anew on each call, so a language change is picked up; a stored copy would keep the
    // old texts.
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    const bool configuration = m_failure == BootstrapFailure::configuration;
    m_title->setText(configuration ? texts.missingSignInConfigurationTitle() : texts.cannotReachSignInServerTitle());
    m_text->setText(configuration ? texts.reinstallBuildMessage() : texts.checkConnectionMessage());
    m_useLocal->setText(texts.viewLocalFilesWithoutSignInButton());
    if (m_retry)
        m_retry->setText(texts.tryAgainButton());
}

} // namespace dorvalink::root
