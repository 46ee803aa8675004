/*
 * Asks for the password of one PDF and returns the answer through a coroutine. The dialog is built
 * inside a route; the confirm button goes through submit and the exclude button straight to
 * closeWith, where both paths meet and the dialog closes once, with the typed text or with
 * nothing. The widget checks no password itself: whether the error line shows is settled when it
 * is built.
 */
#include "workspace/sources/source_pdf_password_dialog.h"

#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/masked_password_field.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

constexpr int kContentWidth = 380;

QLabel* styledLabel(const QString& text, shell::TextRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // File names and translated texts are shown literally; automatic detection could take a name
    // such as "<b>a</b>.pdf" for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    shell::setTextStyle(label, role);
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color:%1").arg(color.name()));
}

} // namespace

// The field is created first and without text, so a repeated question starts empty even when the
// error line is visible.
SourcePdfPasswordDialog::SourcePdfPasswordDialog(const QString& fileName, bool showWrongPassword, QWidget* parent)
    : QWidget(parent), m_field(new shell::MaskedPasswordField(QStringLiteral("source-pdf-password"), this))
{
    setObjectName(QStringLiteral("source-pdf-password-dialog"));
    setFixedWidth(kContentWidth);
    const shell::AppPalette colors = shell::appPaletteOf(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new shell::AppIcon(QStringLiteral("lock_outline"), 22.0, shell::amberAccent(), this));
    heading->addWidget(styledLabel(shell::translateForState(QStringLiteral("원본 PDF 암호 입력")),
                                   shell::TextRole::titleLarge, this),
                       1);
    column->addLayout(heading);

    QLabel* file = styledLabel(QString(), shell::TextRole::bodyMedium, this);
    file->setObjectName(QStringLiteral("source-pdf-password-file"));
    file->setWordWrap(false);
    // The label is made empty and filled afterwards because shortening needs the metrics of the
    // font its text role sets. The middle is cut, which keeps the start and the extension
    // readable, and the tooltip carries the full name.
    file->setText(file->fontMetrics().elidedText(fileName, Qt::ElideMiddle, kContentWidth));
    file->setToolTip(fileName);
    setTextColor(file, colors.mutedText);
    column->addWidget(file);
    column->addSpacing(10);

    QLabel* fieldLabel = styledLabel(shell::translateForState(QStringLiteral("원본 PDF 열기 암호")),
                                     shell::TextRole::labelMedium, this);
    fieldLabel->setBuddy(m_field);
    column->addWidget(fieldLabel);
    shell::setTextStyle(m_field, shell::TextRole::bodyLarge);
    m_field->setMinimumHeight(34);
    column->addWidget(m_field);

    m_wrongPassword = styledLabel(shell::translateForState(QStringLiteral("암호가 맞지 않습니다.")),
                                  shell::TextRole::bodySmall, this);
    m_wrongPassword->setObjectName(QStringLiteral("source-pdf-password-error"));
    setTextColor(m_wrongPassword, colors.error);
    // The line is created in either case and merely hidden on a first attempt, so the layout code
    // is the same for both.
    m_wrongPassword->setVisible(showWrongPassword);
    column->addWidget(m_wrongPassword);

    QLabel* note = styledLabel(shell::translateForState(QStringLiteral("암호는 이번 작업 중 메모리에만 보관되며 저장되지 않습니다.")),
                               shell::TextRole::bodySmall, this);
    setTextColor(note, colors.faintText);
    column->addWidget(note);
    column->addSpacing(12);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_exclude = shell::makeAppButton(shell::translateForState(QStringLiteral("이 파일 제외")), shell::AppButtonVariant::text,
                                     QStringLiteral("source-pdf-exclude"), this);
    m_confirm = shell::makeAppButton(shell::translateForState(QStringLiteral("암호 확인")), shell::AppButtonVariant::filled,
                                     QStringLiteral("source-pdf-confirm"), this);
    actions->addWidget(m_exclude);
    actions->addWidget(m_confirm);
    column->addLayout(actions);

    // An empty optional stands for leaving the file out, which keeps that answer distinct from any
    // typed text.
    connect(m_exclude, &QPushButton::clicked, this, [this] { closeWith(std::nullopt); });
    connect(m_confirm, &QPushButton::clicked, this, &SourcePdfPasswordDialog::submit);
}

void SourcePdfPasswordDialog::submit()
{
    const QString typed = m_field->text();
    // An empty field leaves the dialog open and gives no answer. The text is passed on untrimmed,
    // since spaces can belong to a password.
    if (typed.isEmpty())
        return;
    closeWith(typed);
}

void SourcePdfPasswordDialog::closeWith(std::optional<QString> password)
{
    // Only the first answer counts: a second click that arrives while the dialog is going away
    // must not close the route again or replace the result.
    if (m_isClosed)
        return;
    m_isClosed = true;
    // A password travels as a QVariant holding a QString, matching the type showAppDialog is asked
    // for below; exclusion closes without a value.
    if (password)
        shell::closeDialogWith(this, QVariant(*password));
    else
        shell::closeDialog(this);
}

QCoro::Task<std::optional<QString>> showSourcePdfPasswordDialog(QWidget* context, QString fileName,
                                                                bool showWrongPassword)
{
    // The builder captures copies, not references, so it does not depend on how long the caller's
    // arguments live or when the route runs it.
    shell::AppDialogBuilder builder = [fileName, showWrongPassword](shell::AppDialogRoute& route) {
        auto* dialog = new SourcePdfPasswordDialog(fileName, showWrongPassword);
        // Typing can start at once, without a click into the field.
        route.setInitialFocus(dialog->passwordField());
        return dialog;
    };
    QCoro::Task<std::optional<QString>> asking = shell::showAppDialog<QString>(context, std::move(builder), false);
    co_return co_await std::move(asking);
}

} // namespace dorvalink::workspace
