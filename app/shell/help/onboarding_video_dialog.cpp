/*
 * Builds and runs the help video dialog. A coroutine opens the modal route around one view, and
 * the view takes an entry from its catalog and puts the texts, address and preview image on its
 * widgets. A change of the catalog or of the UI language runs refresh() again, which requests an
 * image only when the entry's image address has changed. Downloads and the opening of the video
 * finish later in coroutines of their own, so these hold a QPointer to the view and check it
 * before they touch it.
 */
#include "shell/help/onboarding_video_dialog.h"

#include "localization/inline_texts.h"
#include "localization/language_tags.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/dialog_layout.h"
#include "shell/kit/text_size.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvalink::shell {

namespace {

constexpr int kContentWidth = 440;
// Twice the picture's width at 16:9: 2 × 440 = 880 and 880 × 9 / 16 = 495, which leaves enough
// pixels for a screen with a scale factor of 2.
const QSize kThumbnailDecodeSize(880, 495);

QString currentTag()
{
    return localeTag(currentUiLocale());
}

} // namespace

// Lets the reader scale while it decodes, so that a large download need not be held at full size
// first. A failed read gives a null image, which the picture widget shows as its placeholder.
QImage decodeHelpThumbnail(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // The scaled size covers 880 × 495 and never exceeds the source: 1280 × 960 becomes 880 × 660,
    // while 320 × 180 stays as it is. A format that does not tell its size before decoding is
    // forced to 880 × 495.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(kThumbnailDecodeSize, Qt::KeepAspectRatioByExpanding).boundedTo(full));
    else
        reader.setScaledSize(kThumbnailDecodeSize);
    return reader.read();
}

HelpVideoPicture::HelpVideoPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tutorial-picture"));
    // The height is an integer division: 440 × 9 / 16 gives 247.
    setFixedSize(kContentWidth, heightForWidth(kContentWidth));
}

void HelpVideoPicture::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void HelpVideoPicture::setPlatform(const QString& platform)
{
    m_platform = platform;
    update();
}

void HelpVideoPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(area, 12, 12);
    // The clip must be set before anything is drawn: it rounds the corners and cuts off the parts
    // of a covering image that stick out.
    painter.setClipPath(rounded);
    const ThemeColors colours = themeColorsOf(this);
    painter.fillRect(area, colours.control);
    if (!m_image.isNull()) {
        // Covers the area without distortion. An 880 × 660 image in the 440 × 247 area is drawn at
        // 440 × 330, centred from y = -41.5, and loses the same strip at the top and the bottom.
        const QSizeF cover = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.center().x() - cover.width() / 2, area.center().y() - cover.height() / 2,
                            cover.width(), cover.height());
        painter.drawImage(target, m_image);
    } else {
        paintAppIcon(painter, QStringLiteral("picture_as_pdf"), QRectF(16, 16, 28, 28), colours.outline, colours.control);
    }
    // The play mark on a dark disc, so it reads on any picture.
    const QRectF disc(area.center().x() - 32, area.center().y() - 32, 64, 64);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(disc);
    paintAppIcon(painter, QStringLiteral("play_arrow"), disc.adjusted(8, 8, -8, -8), Qt::white, Qt::transparent);
    if (!m_platform.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(qRound(scaledTextSize(12)));
        font.setBold(true);
        painter.setFont(font);
        const QRectF label(12, area.height() - 32, area.width() - 24, 20);
        painter.setPen(QColor(0, 0, 0, 140));
        // The same text one pixel lower and to the right, in translucent black, keeps the white
        // label readable on a bright image.
        painter.drawText(label.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, m_platform);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, m_platform);
    }
}

OnboardingVideoView::OnboardingVideoView(QPointer<HelpVideoCatalog> catalog, HelpUrlOpener opener, QWidget* parent)
    : QWidget(parent), m_catalog(std::move(catalog)), m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("tutorial-dialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Title, texts and button labels start empty here; the refresh() at the end of the constructor
    // fills them for the current language.
    m_layout = new AppDialogLayout(QString(), QString(), kContentWidth, this);
    outer->addWidget(m_layout);

    auto* scroll = new QScrollArea(m_layout);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_picture = new HelpVideoPicture(content);
    column->addWidget(m_picture);
    m_body = new QLabel(content);
    m_body->setObjectName(QStringLiteral("tutorial-body"));
    m_body->setWordWrap(true);
    m_body->setTextFormat(Qt::PlainText);
    setTextSize(m_body, 13);
    column->addWidget(m_body);
    m_address = new QLabel(content);
    m_address->setObjectName(QStringLiteral("tutorial-url"));
    m_address->setTextFormat(Qt::PlainText);
    m_address->setWordWrap(true);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextSize(m_address, 12);
    // Caps the address at two text lines plus 4 pixels: with a line spacing of 15 it takes at most
    // 34.
    m_address->setMaximumHeight(2 * m_address->fontMetrics().lineSpacing() + 4);
    m_address->hide();
    column->addWidget(m_address);
    column->addStretch(1);
    scroll->setWidget(content);
    // 247 + 90 = 337 pixels keep the whole picture and the start of the text in view; longer text
    // scrolls.
    scroll->setMinimumHeight(m_picture->height() + 90);
    m_layout->body()->addWidget(scroll);

    m_close = m_layout->addCloseButton(QString(), QStringLiteral("tutorial-close"));
    m_watch = m_layout->addButton(QString(), AppButtonVariant::filled, QStringLiteral("tutorial-watch"));
    setAppButtonIcon(m_watch, QStringLiteral("play_arrow"));
    connect(m_watch, &QPushButton::clicked, this, &OnboardingVideoView::watch);

    // Both triggers lead to the same refresh(), so it has to cope with being called at any time
    // and with nothing changed. Without a catalog only the language can change what is shown.
    if (m_catalog)
        connect(m_catalog, &HelpVideoCatalog::changed, this, &OnboardingVideoView::refresh);
    followUiLanguage(this, [this] { refresh(); });
    refresh();
}

void OnboardingVideoView::refresh()
{
    const QString tag = currentTag();
    // The QPointer turns null when the catalog is destroyed, and the view then falls back to the
    // built-in entry.
    m_entry = m_catalog ? m_catalog->entryFor(tag) : defaultOnboardingEntry(tag);
    m_layout->titleLabel()->setText(m_entry.title);
    m_picture->setPlatform(m_entry.platform);
    m_body->setText(m_entry.body);
    m_address->setText(m_entry.url.toString());
    // Follows the remembered failure, so an address shown after a failed opening stays visible
    // when the language or the catalog changes.
    m_address->setVisible(m_openFailed);
    m_close->setText(helpVideoLabel(tag, QStringLiteral("close")));
    m_watch->setText(helpVideoLabel(tag, QStringLiteral("watch")));
    // Without this comparison each language change would blank the picture and request the same
    // image again. The new address is stored before the request because loadThumbnail() compares
    // against it once the bytes arrive.
    if (m_entry.thumbnail != m_shownThumbnail) {
        m_shownThumbnail = m_entry.thumbnail;
        m_picture->setImage({});
        loadThumbnail(m_entry.thumbnail);
    }
}

void OnboardingVideoView::loadThumbnail(const QUrl& url)
{
    if (!m_catalog)
        return;
    // The lambda captures nothing on purpose: its closure is a temporary that ends with this
    // statement, while its parameters live in the coroutine's frame until the download is done.
    [](QPointer<OnboardingVideoView> view, SharedPromise<QByteArray> download, QUrl url) -> QCoro::Task<void> {
        QByteArray bytes;
        try {
            bytes = co_await download;
        } catch (...) {
            co_return; // the placeholder stays
        }
        // The dialog may have closed during the download, or refresh() may have moved on to
        // another image; a late result must not replace the newer one.
        if (!view || view->m_shownThumbnail != url)
            co_return;
        view->m_picture->setImage(decodeHelpThumbnail(bytes));
    }(this, m_catalog->thumbnail(url), url);
}

// Hands the entry's video address to the opener. A result of false and an exception count alike as
// not opened, and the dialog then reveals the address. The opener is copied into the coroutine's
// frame, so it outlives a view that closes meanwhile.
void OnboardingVideoView::watch()
{
    [](QPointer<OnboardingVideoView> view, HelpUrlOpener opener, QUrl url) -> QCoro::Task<void> {
        bool opened = false;
        try {
            QCoro::Task<bool> opening = opener(url);
            opened = co_await std::move(opening);
        } catch (...) {
        }
        if (opened || !view)
            co_return;
        view->m_openFailed = true;
        view->m_address->show();
    }(this, m_opener, m_entry.url);
}

// The builder keeps its own copies of the catalog pointer and the opener, since it runs inside
// showAppDialogValue(). The dialog's result carries no meaning here and is dropped; callers only
// wait for the closing.
QCoro::Task<void> showHelpVideoDialog(QWidget* parent, QPointer<HelpVideoCatalog> catalog, HelpUrlOpener opener)
{
    AppDialogBuilder builder = [catalog, opener](AppDialogRoute&) -> QWidget* {
        return new OnboardingVideoView(catalog, opener);
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppDialogValue(parent, std::move(builder), true);
    co_await std::move(shown);
}

QCoro::Task<void> openHelpFromMenu(QWidget* parent, HelpUrlOpener opener)
{
    QPointer<HelpVideoCatalog> catalog = installedHelpVideoCatalog();
    // Lives in this coroutine's frame, so a catalog made just for this dialog lasts until the
    // dialog has closed.
    std::unique_ptr<HelpVideoCatalog> ownCatalog;
    if (!catalog) {
        ownCatalog = std::make_unique<HelpVideoCatalog>();
        catalog = ownCatalog.get();
    }
    // Not awaited: the dialog opens at once with what the catalog has, and the changed signal
    // refreshes it when the guide arrives.
    catalog->loadOnce();
    QCoro::Task<void> shown = showHelpVideoDialog(parent, catalog, std::move(opener));
    co_await std::move(shown);
}

} // namespace dorvalink::shell
