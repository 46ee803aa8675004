/*
 * Lays out the loading screen as one centred column and keeps its status text in step with the
 * interface language. The untranslated text is stored, and retranslate derives the label from it
 * at construction, after setStatusText and on a language change.
 */
#include "account/account_loading_screen.h"

#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/brand_wordmark.h"
#include "shell/kit/progress_ring.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dorvalink::account {

namespace {

constexpr int kLogoHeight = 90;

} // namespace

AccountLoadingScreen::AccountLoadingScreen(QString statusText, QWidget* parent)
    : QWidget(parent), m_statusText(std::move(statusText)), m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("account-loading-screen"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(18);
    // This stretch and the one at the end share the spare height, which keeps the content
    // vertically centred.
    column->addStretch();

    column->addWidget(shell::makeBrandWordmark(this, kLogoHeight, QStringLiteral("account-loading-brand-logo")), 0,
                      Qt::AlignHCenter);
    column->addWidget(new shell::ProgressRing(26, this), 0, Qt::AlignHCenter);

    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    column->addWidget(m_status);
    column->addStretch();

    shell::followUiLanguage(this, [this] { retranslate(); });
    retranslate();
}

void AccountLoadingScreen::setStatusText(QString statusText)
{
    // Keeps the source text, not its translation, since a later language change has to translate
    // from it again.
    m_statusText = std::move(statusText);
    retranslate();
}

void AccountLoadingScreen::retranslate()
{
    m_status->setText(shell::translateForState(m_statusText));
}

} // namespace dorvalink::account
