/*
 * Shows the installed version and lets the user start a release check by hand. The click handler
 * starts a coroutine that asks the shared service and stores the result; showState then derives
 * the text, the progress bar and the buttons from the checking flag and that result. The dialog
 * can be destroyed while the coroutine waits, so a shared flag tells the coroutine whether members
 * may still be touched.
 */
#include "account/release/update_info_dialog.h"

#include "localization/app_localizations.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/brand_wordmark.h"
#include "shell/kit/dialog_layout.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::account {

namespace {

constexpr int kContentWidth = 400;
constexpr int kIconSize = 44;
constexpr int kWordmarkHeight = 22;

QString statusMessage(const shell::AppLocalizations& texts, UpdateStatus status)
{
    // There is no default case, so a compiler can warn when a new status has no text.
    switch (status) {
    case UpdateStatus::available:
        return texts.newVersionAvailableMessage();
    case UpdateStatus::current:
        return texts.latestVersionMessage();
    case UpdateStatus::noUpdate:
        return texts.noNewerPublicVersionMessage();
    case UpdateStatus::pending:
        return texts.publicReleasePreparingMessage();
    case UpdateStatus::unavailable:
        return texts.updateCheckFailedMessage();
    case UpdateStatus::metadataError:
        return texts.updateInformationProblemMessage();
    case UpdateStatus::currentVersionUnknown:
        return texts.currentVersionUnknownMessage();
    case UpdateStatus::architectureUnknown:
        return texts.cpuArchitectureUnknownMessage();
    case UpdateStatus::unsupportedWindows:
        return texts.updatesOnWindowsMessage();
    case UpdateStatus::unsupportedPlatform:
        return texts.platformReleasePreparingMessage();
    case UpdateStatus::cooldown:
        return texts.checkAgainShortlyMessage();
    case UpdateStatus::suppressed:
        // Leaves the switch and shares the general retry text below it.
        break;
    }
    return texts.retryUpdateCheckMessage();
}

QWidget* brandHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QLabel* icon = shell::makeBrandImage(header, QString::fromLatin1(kProductIconAsset), kIconSize,
                                         QStringLiteral("update-product-icon"));
    QLabel* wordmark =
        shell::makeBrandImage(header, shell::wordmarkAssetFor(parent), kWordmarkHeight, QStringLiteral("update-wordmark"));
    // The wordmark is an image, so assistive tools need its text given separately.
    wordmark->setAccessibleName(QStringLiteral("dorvalink"));
    row->addWidget(icon);
    row->addWidget(wordmark);
    row->addStretch(1);
    return header;
}

} // namespace

// The first rule that applies wins: a running check, then the platform, then the result. On macOS
// and Linux the platform text therefore hides any stored result, and a Windows installation
// without a result gets the invitation to check.
QString updateStatusText(bool isChecking, InstalledPlatform platform, const std::optional<ReleaseCheckResult>& result)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    if (isChecking)
        return texts.checkingForUpdatesLabel();
    if (platform == InstalledPlatform::macos)
        return texts.macReleasePreparingLabel();
    if (platform == InstalledPlatform::linux)
        return texts.platformReleasePreparingMessage();
    return result ? statusMessage(texts, result->status) : texts.canCheckPublicReleaseMessage();
}

UpdateInfoDialog::UpdateInfoDialog(std::shared_ptr<ReleaseCheckService> service, std::function<void()> onChecked,
                                   QWidget* parent)
    : QWidget(parent), m_service(std::move(service)), m_onChecked(std::move(onChecked))
{
    setObjectName(QStringLiteral("update-info-dialog"));
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* layout = new shell::AppDialogLayout(QString(), texts.appInformationUpdatesMenu(), kContentWidth, this);
    column->addWidget(layout);

    layout->body()->addWidget(brandHeader(layout));
    const std::optional<PackageVersion>& version = m_service->installedApp().version;
    auto* versionLine = new QLabel(
        texts.currentVersionLabel(version ? formatVersionCore(*version) : texts.unknownLabel()), layout);
    versionLine->setObjectName(QStringLiteral("update-current-version"));
    // Keeps Qt from reading the line as rich text, whatever characters it contains.
    versionLine->setTextFormat(Qt::PlainText);
    shell::setTextStyle(versionLine, shell::TextRole::bodyMedium);
    layout->body()->addWidget(versionLine);

    m_status = shell::makeMutedLabel(QString(), layout);
    m_status->setObjectName(QStringLiteral("update-status"));
    shell::setTextStyle(m_status, shell::TextRole::bodyMedium);
    layout->body()->addWidget(m_status);
    m_progress = new QProgressBar(layout);
    m_progress->setObjectName(QStringLiteral("update-progress"));
    // An equal minimum and maximum of 0 make Qt show a busy bar without a percentage, as the check
    // reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    // The bar keeps its place while hidden, so the buttons do not jump when a check starts.
    QSizePolicy keepPlace = m_progress->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);
    layout->body()->addWidget(m_progress);

    m_closeButton = layout->addCloseButton(texts.closeButton(), QStringLiteral("update-close-button"));
    m_checkButton = layout->addButton(texts.checkForUpdatesButton(), shell::AppButtonVariant::filled,
                                      QStringLiteral("update-check-button"));
    // With the dialog as context, Qt drops the connection when the dialog goes. The returned task
    // is not kept; a QCoro task starts at once and runs on without its handle.
    connect(m_checkButton, &QPushButton::clicked, this, [this] { checkForUpdatesInDialog(); });
    // Has to come last, because it uses the status label, the bar and both buttons.
    showState();
}

UpdateInfoDialog::~UpdateInfoDialog()
{
    *m_alive = false;
    // The flag is cleared first, so a coroutine that resumes from here on leaves the members
    // alone. The service is shared and outlives the dialog, so it is reset only when this dialog
    // still has a check running.
    if (m_isChecking)
        m_service->reset();
}

// Call this after each change of m_isChecking or m_result; nothing else updates these widgets.
// Both buttons are disabled during a check, so neither can close the dialog or start another one.
void UpdateInfoDialog::showState()
{
    m_status->setText(updateStatusText(m_isChecking, m_service->installedApp().platform, m_result));
    m_progress->setVisible(m_isChecking);
    m_closeButton->setEnabled(!m_isChecking);
    m_checkButton->setEnabled(!m_isChecking);
}

QCoro::Task<void> UpdateInfoDialog::checkForUpdatesInDialog()
{
    // A second call during a check returns without touching the running one.
    if (m_isChecking)
        co_return;
    // These copies live in the coroutine and stay valid after the dialog is gone, when m_alive and
    // m_service can no longer be read.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<ReleaseCheckService> service = m_service;
    m_isChecking = true;
    // Drops the previous answer, so a failed check cannot leave it on display.
    m_result.reset();
    showState();
    try {
        QCoro::Task<ReleaseCheckResult> checking = service->requestManualCheck();
        const ReleaseCheckResult result = co_await std::move(checking);
        // The dialog may have been destroyed during the wait, so this test must come before any
        // member is used.
        if (!*alive)
            co_return;
        m_result = result;
        // m_isChecking is still true here, so the text and the disabled buttons stay as they are
        // until the callback has returned.
        showState();
        if (m_onChecked)
            m_onChecked();
    } catch (...) {
        // An exception from m_onChecked lands here as well and replaces the result just stored.
        if (*alive)
            m_result = ReleaseCheckResult{UpdateStatus::unavailable};
    }
    // Tested again because the callback may have closed the dialog, and because the catch block
    // also runs on to this point.
    if (!*alive)
        co_return;
    m_isChecking = false;
    showState();
}

QCoro::Task<void> showUpdateInfoDialog(QWidget* parent, std::shared_ptr<ReleaseCheckService> service,
                                       std::function<void()> onChecked)
{
    // The builder holds its own copies of the service and the callback, so it does not depend on
    // this function's parameters.
    shell::AppDialogBuilder build = [service, onChecked](shell::AppDialogRoute&) -> QWidget* {
        return new UpdateInfoDialog(service, onChecked);
    };
    QCoro::Task<std::optional<QVariant>> showing = shell::showAppDialogValue(parent, std::move(build));
    // Waits until the dialog's task ends; the value it gives is not used.
    co_await std::move(showing);
}

} // namespace dorvalink::account
