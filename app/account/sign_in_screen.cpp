/*
 * Builds the sign-in form once and then keeps it in step with the account controller, whose change
 * signal leads to syncFromState, where widgets are shown, hidden and enabled for the current mode
 * and stage. The submit button and the Enter keys lead to submitSignInForm, which starts the
 * request for that mode without waiting for it. The remembered login is read and cleared in
 * coroutines that can outlast the screen, so they check a guarded pointer after the wait. An edit
 * flag and a local notice are the screen's own state beside the controller's.
 */
#include "account/sign_in_screen.h"

#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/labeled_field.h"
#include "shell/kit/masked_password_field.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/switch_row.h"
#include "shell/kit/text_size.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvalink::account {

namespace {

constexpr int kCardWidth = 440;
constexpr int kLogoHeight = 80;

// Kept in Korean and translated only when shown, so the notice follows a later change of the UI
// language.
const QString kMismatchNotice = QStringLiteral("새 비밀번호와 확인이 일치하지 않습니다.");
const QString kSignInSubtitle = QStringLiteral("가입한 이메일과 비밀번호로 로그인하세요.");

QLabel* wrappedLabel(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Escaping comes first: done after the replacement, it would turn the inserted break tags into
// visible text.
QString lineSpaced(const QString& text)
{
    return QStringLiteral("<p style=\"line-height:150%\">") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

// Replaces the widget's whole style sheet, so an earlier one is lost. name() gives #RRGGBB, which
// drops any alpha in the colour.
void setColor(QWidget* widget, const QColor& color)
{
    widget->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(color.name()));
}

} // namespace

SignInScreen::SignInScreen(std::shared_ptr<AccountController> controller, std::function<void()> onUseLocal,
                           std::optional<QString> linkMessage, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_onUseLocal(std::move(onUseLocal)),
      m_linkMessage(std::move(linkMessage))
{
    setObjectName(QStringLiteral("sign-in-screen"));
    // Has to run first: the calls below write to the widgets it creates.
    buildContent();
    // Set before the remembered login is read, because fillRememberedLogin leaves the form alone
    // when the e-mail field already has text.
    m_email->setText(m_controller->state().email);
    connect(m_controller.get(), &AccountController::changed, this, &SignInScreen::syncFromState);
    shell::followUiLanguage(this, [this] { retranslate(); });
    retranslate();
    syncFromState();
    // A QCoro task starts at once and runs on after its task object is dropped, so the constructor
    // does not wait for the secure store.
    auto fill = fillRememberedLogin();
    (void)fill;
}

SignInScreen::~SignInScreen()
{
    // The typed passwords go with the screen.
    m_password->clear();
    m_confirmation->clear();
}

// Captions are mostly left empty here. retranslate fills the fixed ones and syncFromState those
// that depend on the mode, so the widgets are built once and only their texts change.
void SignInScreen::buildContent()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page grows with the window, which lets the stretches centre the card; when the window is
    // too small, the page scrolls instead.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(24, 48, 24, 32);
    auto* card = new QWidget(page);
    card->setMaximumWidth(kCardWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* cardRow = new QHBoxLayout;
    cardRow->addStretch();
    // With a factor of 1 against 0 at the sides, the card takes the width first, up to kCardWidth,
    // and the side stretches share what is left.
    cardRow->addWidget(card, 1);
    cardRow->addStretch();
    pageColumn->addStretch();
    pageColumn->addLayout(cardRow);
    pageColumn->addStretch();

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_logo = new QLabel(card);
    m_logo->setObjectName(QStringLiteral("login-brand-logo"));
    m_logo->setAccessibleName(QStringLiteral("dorvalink"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setPixmap(QPixmap(shell::brandWordmarkAsset(this))
                          .scaledToHeight(kLogoHeight * devicePixelRatio(), Qt::SmoothTransformation));
    column->addWidget(m_logo);

    m_title = wrappedLabel(card, Qt::AlignCenter);
    shell::setTextSize(m_title, 27, QFont::Bold);
    m_subtitle = wrappedLabel(card, Qt::AlignCenter);
    // lineSpaced returns HTML, so the format is fixed here instead of being detected from the
    // text.
    m_subtitle->setTextFormat(Qt::RichText);
    setColor(m_subtitle, shell::appPaletteOf(this).mutedText);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addSpacing(6);

    m_email = new QLineEdit(card);
    m_email->setObjectName(QStringLiteral("login-email"));
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailField = new shell::LabeledField(m_email, card);
    // textEdited reports the user's typing but not setText, so filling the form from code does not
    // count as an edit.
    connect(m_email, &QLineEdit::textEdited, this, &SignInScreen::markEdited);
    connect(m_email, &QLineEdit::returnPressed, this, &SignInScreen::onEmailEnter);
    column->addWidget(m_emailField);

    m_password = new shell::MaskedPasswordField(QStringLiteral("login-password"), card);
    m_passwordField = new shell::LabeledField(m_password, card);
    connect(m_password, &QLineEdit::textEdited, this, &SignInScreen::markEdited);
    connect(m_password, &QLineEdit::returnPressed, this, &SignInScreen::onPasswordEnter);
    column->addWidget(m_passwordField);

    m_confirmation = new shell::MaskedPasswordField(QStringLiteral("login-password-confirmation"), card);
    m_confirmationField = new shell::LabeledField(m_confirmation, card);
    connect(m_confirmation, &QLineEdit::returnPressed, this, &SignInScreen::submitSignInForm);
    column->addWidget(m_confirmationField);

    m_remember = new shell::SwitchRow(QString(), QString(), false, [this](bool value) { onRememberChanged(value); },
                                      QStringLiteral("remember-login"), card);
    column->addWidget(m_remember);

    m_submit = shell::makeAppButton(QString(), shell::AppButtonVariant::filled, QStringLiteral("submit-account"), card);
    m_submit->setMinimumHeight(40);
    // The button's own text stays empty. An icon, a ring and a label in a layout inside it take
    // its place, so the ring can replace the icon while a request runs.
    auto* submitRow = new QHBoxLayout(m_submit);
    submitRow->setContentsMargins(12, 0, 12, 0);
    submitRow->setSpacing(8);
    m_submitIcon = new shell::AppIcon(QStringLiteral("login"), 18.0, m_submit->palette().color(QPalette::HighlightedText), m_submit);
    m_submitRing = new shell::ProgressRing(16, m_submit);
    m_submitLabel = new QLabel(m_submit);
    // The label is a child of the button and is disabled along with it, which is what makes the
    // :disabled colour apply.
    m_submitLabel->setStyleSheet(QStringLiteral("QLabel{color:%1;background:transparent}QLabel:disabled{color:%2}")
                                     .arg(m_submit->palette().color(QPalette::HighlightedText).name(),
                                          shell::themeColorsOf(m_submit).disabled.name()));
    // These parts lie on top of the button and would otherwise take the mouse events meant for it.
    for (QWidget* part : {static_cast<QWidget*>(m_submitIcon), static_cast<QWidget*>(m_submitRing),
                          static_cast<QWidget*>(m_submitLabel)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    submitRow->addStretch();
    submitRow->addWidget(m_submitIcon);
    submitRow->addWidget(m_submitRing);
    submitRow->addWidget(m_submitLabel);
    submitRow->addStretch();
    connect(m_submit, &QPushButton::clicked, this, &SignInScreen::submitSignInForm);
    column->addWidget(m_submit);

    m_statusBox = new QFrame(card);
    // The style sheet set in syncFromState selects the box by this name, which keeps the
    // background and rounded corners off the widgets inside it.
    m_statusBox->setObjectName(QStringLiteral("login-status"));
    auto* statusRow = new QHBoxLayout(m_statusBox);
    statusRow->setContentsMargins(12, 10, 12, 10);
    statusRow->setSpacing(8);
    m_statusIcon = new shell::AppIcon(QStringLiteral("error_outline"), 19.0, std::nullopt, m_statusBox);
    m_statusText = wrappedLabel(m_statusBox);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusRow->addWidget(m_statusText, 1);
    column->addWidget(m_statusBox);

    const QColor error = shell::themeColorsOf(this).error;
    // The link message and the local notice have a label each, so showing one does not overwrite
    // the other.
    m_linkMessageLabel = wrappedLabel(card);
    m_linkMessageLabel->setObjectName(QStringLiteral("login-link-message"));
    setColor(m_linkMessageLabel, error);
    m_localNoticeLabel = wrappedLabel(card);
    m_localNoticeLabel->setObjectName(QStringLiteral("login-notice"));
    setColor(m_localNoticeLabel, error);
    column->addWidget(m_linkMessageLabel);
    column->addWidget(m_localNoticeLabel);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(4);
    const auto modeButton = [&](const char* key, AccountMode mode) {
        QPushButton* button = shell::makeAppButton(QString(), shell::AppButtonVariant::text, QString::fromLatin1(key), card);
        // The mode is captured by value because the helper's parameter is gone by the time of a
        // click. The click only asks the controller to switch; the form is redrawn from the
        // controller's state.
        connect(button, &QPushButton::clicked, this, [this, mode] { m_controller->switchMode(mode); });
        modes->addWidget(button);
        return button;
    };
    modes->addStretch();
    m_toSignIn = modeButton("login-mode-sign-in", AccountMode::signIn);
    m_toSignUp = modeButton("login-mode-sign-up", AccountMode::signUp);
    m_toPasswordReset = modeButton("login-mode-password-reset", AccountMode::passwordReset);
    m_toMagicLink = modeButton("login-mode-magic-link", AccountMode::magicLink);
    modes->addStretch();
    column->addLayout(modes);

    m_useLocal = shell::makeAppButton(QString(), shell::AppButtonVariant::outlined, QStringLiteral("use-local-mode"), card);
    connect(m_useLocal, &QPushButton::clicked, this, [this] {
        if (m_onUseLocal)
            m_onUseLocal();
    });
    column->addWidget(m_useLocal);

    m_localNote = wrappedLabel(card, Qt::AlignCenter);
    shell::setTextStyle(m_localNote, shell::TextRole::bodySmall);
    setColor(m_localNote, shell::appPaletteOf(this).mutedText);
    column->addWidget(m_localNote);

    // The scroll area fills the only cell of this grid. setCornerWidget puts its widget into the
    // same cell, so it floats over the page instead of taking room from it.
    auto* layers = new QGridLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(scroll, 0, 0);
}

// Deletes the previous corner widget and takes the new one, or leaves the corner empty for null.
// Do not pass the widget that is already set, because it is scheduled for deletion before it is
// stored again.
void SignInScreen::setCornerWidget(QWidget* widget)
{
    if (m_cornerWidget)
        m_cornerWidget->deleteLater();
    m_cornerWidget = widget;
    if (!widget)
        return;
    // The cast relies on buildContent having installed a QGridLayout on this screen.
    auto* layers = static_cast<QGridLayout*>(layout());
    layers->addWidget(widget, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // Without this the widget's place in the stacking order would decide whether the scroll area,
    // which shares the cell, covers it.
    widget->raise();
}

void SignInScreen::setLinkMessage(std::optional<QString> message)
{
    m_linkMessage = std::move(message);
    showNotices();
}

// Sets the captions that are the same in each mode. The closing syncFromState then renews the
// title, submit text, status and notices, so they change language too.
void SignInScreen::retranslate()
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    m_emailField->setLabel(texts.emailAddressLabel());
    m_passwordField->setLabel(texts.passwordLabel());
    m_passwordField->setSupportingText(texts.passwordLengthHint());
    m_confirmationField->setLabel(texts.confirmNewPasswordLabel());
    m_remember->setTexts(texts.autofillLabel(), texts.autofillDescription());
    m_toSignIn->setText(texts.signInButton());
    m_toSignUp->setText(texts.signUpTab());
    m_toPasswordReset->setText(texts.forgotPasswordButton());
    m_toMagicLink->setText(texts.useEmailLinkButton());
    m_useLocal->setText(texts.viewLocalFilesWithoutSignInButton());
    m_localNote->setText(texts.localModeDescription());
    syncFromState();
}

// Works out the whole form from the controller's state, so it can be called at any time and
// repeatedly. The input fields' text is not touched: an e-mail typed for sign-in is still there
// after a switch to password reset.
void SignInScreen::syncFromState()
{
    const AccountState& state = m_controller->state();
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    const AccountMode mode = state.mode;
    const bool submitting = state.stage == AccountStage::submitting;

    struct ModeTexts {
        QString title;
        QString subtitle;
        QString submit;
        QString icon;
    };
    ModeTexts modeTexts;
    switch (mode) {
    case AccountMode::signIn:
        modeTexts = {texts.signInToAppTitle(), shell::translateForState(kSignInSubtitle), texts.signInButton(),
                     QStringLiteral("login")};
        break;
    case AccountMode::signUp:
        modeTexts = {texts.createAccountTitle(), texts.signUpDescription(), texts.signUpButton(), QStringLiteral("login")};
        break;
    case AccountMode::magicLink:
        modeTexts = {texts.emailLinkSignInTitle(), texts.emailLinkDescription(), texts.sendSignInLinkButton(),
                     QStringLiteral("mail_outline")};
        break;
    case AccountMode::passwordReset:
        modeTexts = {texts.resetPasswordTitle(), texts.resetPasswordDescription(), texts.sendResetEmailButton(),
                     QStringLiteral("mail_outline")};
        break;
    }
    m_title->setText(modeTexts.title);
    m_subtitle->setText(lineSpaced(modeTexts.subtitle));

    // Sign-in shows the password, sign-up the password and its confirmation, and the two mail
    // modes only the e-mail field.
    const bool withPassword = mode == AccountMode::signIn || mode == AccountMode::signUp;
    m_passwordField->setVisible(withPassword);
    m_confirmationField->setVisible(mode == AccountMode::signUp);
    m_remember->setVisible(mode == AccountMode::signIn);
    // While a request runs, the inputs, the submit button and the mode buttons are locked. The
    // button for local mode stays usable.
    m_email->setEnabled(!submitting);
    m_password->setEnabled(!submitting);
    m_confirmation->setEnabled(!submitting);
    m_remember->setEnabled(!submitting);

    m_submit->setEnabled(!submitting);
    m_submitIcon->setIdentifier(modeTexts.icon);
    m_submitIcon->setVisible(!submitting);
    m_submitRing->setVisible(submitting);
    m_submitLabel->setText(submitting ? texts.processingLabel() : modeTexts.submit);
    // The button has no text of its own, so assistive tools get the visible label's text as its
    // name.
    m_submit->setAccessibleName(m_submitLabel->text());

    // Sign-in offers the three other modes, sign-up only the way back to sign-in, and the two mail
    // modes both sign-in and sign-up.
    m_toSignIn->setVisible(mode != AccountMode::signIn);
    m_toSignUp->setVisible(mode != AccountMode::signUp);
    m_toPasswordReset->setVisible(mode == AccountMode::signIn);
    m_toMagicLink->setVisible(mode == AccountMode::signIn);
    for (QPushButton* button : {m_toSignIn, m_toSignUp, m_toPasswordReset, m_toMagicLink})
        button->setEnabled(!submitting);

    // A message counts as good news only in the emailSent stage; in any other stage it is shown as
    // an error. The icon, the text and the background tint, at 8 percent opacity, share the one
    // colour.
    if (state.message) {
        const bool sent = state.stage == AccountStage::emailSent;
        const QColor color = sent ? shell::appPaletteOf(this).positive : shell::themeColorsOf(this).error;
        m_statusIcon->setIdentifier(sent ? QStringLiteral("check_circle") : QStringLiteral("error_outline"));
        m_statusIcon->setColor(color);
        m_statusText->setText(shell::translateForState(*state.message));
        setColor(m_statusText, color);
        m_statusBox->setStyleSheet(QStringLiteral("#login-status{background:rgba(%1,%2,%3,0.08);border-radius:10px}")
                                       .arg(color.red())
                                       .arg(color.green())
                                       .arg(color.blue()));
    }
    // Without a message the box is hidden, so the old text and colours left in it do not matter.
    m_statusBox->setVisible(state.message.has_value());
    showNotices();
}

// The link message arrives translated and is shown as it is, while the local notice is translated
// here. Call this after each change to either of them, since nothing else updates the labels
// between state changes.
void SignInScreen::showNotices()
{
    m_linkMessageLabel->setText(m_linkMessage.value_or(QString()));
    m_linkMessageLabel->setVisible(m_linkMessage.has_value());
    m_localNoticeLabel->setText(m_localNotice ? shell::translateForState(*m_localNotice) : QString());
    m_localNoticeLabel->setVisible(m_localNotice.has_value());
}

// Keeps the flag that is sent with a sign-in and the switch that the user sees in step, so change
// the flag through here.
void SignInScreen::setRemember(bool on)
{
    m_rememberLogin = on;
    m_remember->setValue(on);
}

// Enter moves on to the password where the mode has one; the mail modes have nothing more to fill
// in, so it submits.
void SignInScreen::onEmailEnter()
{
    const AccountMode mode = m_controller->state().mode;
    if (mode == AccountMode::signIn || mode == AccountMode::signUp)
        m_password->setFocus(Qt::TabFocusReason);
    else
        submitSignInForm();
}

void SignInScreen::onPasswordEnter()
{
    // The password field is visible only in sign-in and sign-up, so the other branch means
    // sign-up, where the confirmation comes next.
    if (m_controller->state().mode == AccountMode::signIn)
        submitSignInForm();
    else
        m_confirmation->setFocus(Qt::TabFocusReason);
}

void SignInScreen::submitSignInForm()
{
    const AccountState& state = m_controller->state();
    // Both the button and the Enter keys end up here, so this check keeps a second request from
    // starting while one is running.
    if (state.stage == AccountStage::submitting)
        return;
    const AccountMode mode = state.mode;
    // A mismatch stops here and sends nothing: "abcd1234" against "abcd1235" only sets the notice.
    // Two empty fields are equal and go on to the controller.
    if (mode == AccountMode::signUp && m_password->text() != m_confirmation->text()) {
        m_localNotice = kMismatchNotice;
        showNotices();
        return;
    }
    // An earlier notice, such as a mismatch since corrected, must not stay beside the new request.
    if (m_localNotice) {
        m_localNotice.reset();
        showNotices();
    }
    switch (mode) {
    case AccountMode::signIn: {
        // The third argument is false for sign-in and true for sign-up. Only sign-in passes the
        // remember choice, as its switch is hidden in the other modes.
        auto request = m_controller->submitCredentials(m_email->text(), m_password->text(), false, m_rememberLogin);
        (void)request;
        break;
    }
    case AccountMode::signUp: {
        auto request = m_controller->submitCredentials(m_email->text(), m_password->text(), true);
        (void)request;
        break;
    }
    case AccountMode::magicLink: {
        auto request = m_controller->requestSignInLink(m_email->text());
        (void)request;
        break;
    }
    case AccountMode::passwordReset: {
        auto request = m_controller->requestPasswordReset(m_email->text());
        (void)request;
        break;
    }
    }
}

void SignInScreen::onRememberChanged(bool value)
{
    // Using the switch counts as an edit, so a remembered login still being read will not fill the
    // form or turn the switch back on.
    m_userEdited = true;
    if (value) {
        setRemember(true);
        m_localNotice.reset();
        showNotices();
        return;
    }
    // Turning the switch off has to delete the stored login first, so the flag changes only when
    // that has worked.
    auto forget = forgetRememberedLogin();
    (void)forget;
}

QCoro::Task<void> SignInScreen::forgetRememberedLogin()
{
    // The screen can be deleted during the wait. The pointer then becomes null, and the shared
    // copy below keeps the controller alive until the call ends.
    QPointer<SignInScreen> alive(this);
    std::shared_ptr<AccountController> controller = m_controller;
    auto clearing = controller->clearRememberedLogin();
    const std::optional<QString> failure = co_await std::move(clearing);
    if (!alive)
        co_return;
    // The result is the failure text, or none on success. Success therefore clears the old notice
    // and turns the flag off; a failure shows its text and leaves m_rememberLogin as it was.
    m_localNotice = failure;
    if (!failure)
        setRemember(false);
    showNotices();
}

QCoro::Task<void> SignInScreen::fillRememberedLogin()
{
    QPointer<SignInScreen> alive(this);
    std::shared_ptr<AccountController> controller = m_controller;
    std::optional<RememberedLogin> login;
    bool readFailed = false;
    try {
        auto reading = controller->readRememberedLogin();
        login = co_await std::move(reading);
    } catch (...) {
        // Only a local flag is set here, because the screen's members may not be touched before
        // the check that it still exists.
        readFailed = true;
    }
    if (!alive)
        co_return;
    if (readFailed) {
        // The Korean text is asked for whatever the UI language is, since showNotices translates
        // the local notice from Korean each time it is shown.
        m_localNotice = shell::AppLocalizations(shell::AppLocalizations::Variant::Korean).autofillReadFailedMessage();
        showNotices();
        co_return;
    }
    // Checked after the wait, because the user can type while the store is being read. Someone who
    // types a letter and deletes it leaves both fields empty, but m_userEdited is set and the form
    // stays as it is.
    if (!login || m_userEdited || !m_email->text().isEmpty() || !m_password->text().isEmpty())
        co_return;
    // setText does not raise textEdited, so m_userEdited stays false after the form has been
    // filled.
    m_email->setText(login->email);
    m_password->setText(login->password);
    setRemember(true);
}

} // namespace dorvalink::account
