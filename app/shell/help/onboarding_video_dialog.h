#pragma once

// The help video dialog ("tutorial-dialog"): the guide's entry for the UI language with its preview
// image, text and a button that opens the video with the system. It follows its catalog (a guide that
// arrives while it shows replaces the built-in entry) and the UI language. When the system cannot open the
// video, the dialog stays open and shows the address so that it can be copied.

#include "shell/help/help_video_catalog.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace dorvalink::shell {

class AppDialogLayout;

// Opens an address with the system; true when it was opened.
using HelpUrlOpener = std::function<QCoro::Task<bool>(QUrl url)>;

// The 16:9 preview: the thumbnail scaled to cover it, else a placeholder; a play mark in the middle and
// the video service's name at the lower left.
class HelpVideoPicture : public QWidget {
    Q_OBJECT
public:
    explicit HelpVideoPicture(QWidget* parent = nullptr);
    void setImage(QImage image);
    const QImage& image() const { return m_image; }
    void setPlatform(const QString& platform);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {440, heightForWidth(440)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_platform;
};

// The thumbnail decoded at the picture's double size (880 × 495) at most, its aspect kept; a null image for
// bytes that are no image.
QImage decodeHelpThumbnail(const QByteArray& bytes);

class OnboardingVideoView : public QWidget {
    Q_OBJECT
public:
    OnboardingVideoView(QPointer<HelpVideoCatalog> catalog, HelpUrlOpener opener, QWidget* parent = nullptr);

    const HelpVideoEntry& entry() const { return m_entry; }
    bool openFailed() const { return m_openFailed; }
    // Takes the entry for the current UI language and shows it.
    void refresh();

private:
    void watch();
    void loadThumbnail(const QUrl& url);

    QPointer<HelpVideoCatalog> m_catalog;
    HelpUrlOpener m_opener;
    HelpVideoEntry m_entry;
    QUrl m_shownThumbnail;
    bool m_openFailed = false;
    AppDialogLayout* m_layout = nullptr;
    HelpVideoPicture* m_picture = nullptr;
    QLabel* m_body = nullptr;
    QLabel* m_address = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_watch = nullptr;
};

// Shows the dialog over `parent`'s window; a click outside closes it too. Done when it has closed.
QCoro::Task<void> showHelpVideoDialog(QWidget* parent, QPointer<HelpVideoCatalog> catalog, HelpUrlOpener opener);

// The settings menu's help entry: the installed catalog (or a new one for this dialog), its load started,
// then the dialog. The introduction's flags are left alone.
QCoro::Task<void> openHelpFromMenu(QWidget* parent, HelpUrlOpener opener);

} // namespace dorvalink::shell
