// Pictures of the backup menu and dialogs in the states a user meets (refused input, encryption off, the
// preview of a share, replace chosen), in one UI language. Run it through tools/backup_gallery.sh;
// usage: backup_gallery <output-folder> [ko|en]
#include "backup/dialogs/backup_menu_dialog.h"
#include "backup/dialogs/backup_password_dialog.h"
#include "backup/dialogs/backup_unlock_dialog.h"
#include "backup/dialogs/import_preview_dialog.h"
#include "backup/dialogs/share_backup_dialog.h"
#include "localization/korean_translation.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/checklist.h"
#include "shell/kit/route_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace dorvalink;

namespace {

// Both globals are set once in main, before the event loop starts. snap reads them for the file
// name and sample for the language.
QString g_folder;
QString g_language;

// Null when the current route is not an app dialog. The helpers below use the result unchecked, so
// a dialog must be open whenever they are called.
shell::AppDialogRoute* topRoute()
{
    return qobject_cast<shell::AppDialogRoute*>(shell::RouteStack::instance().current());
}

// Looks up a widget in the top dialog by object name and by type. A key that the dialog lacks, or
// a wrong T, gives null.
template <typename T>
T* control(const char* key)
{
    return topRoute()->findChild<T*>(QString::fromLatin1(key));
}

void type(const char* key, const QString& text) { control<QLineEdit>(key)->setText(text); }
void press(const char* key) { control<QAbstractButton>(key)->click(); }

// Ticks a row with a simulated mouse click at its centre, in viewport coordinates. The tab is
// switched first, so the list is on show when the click arrives. The page at `tab` must be a
// Checklist.
void tick(QTabWidget* tabs, int tab, const QString& key)
{
    auto* list = qobject_cast<shell::Checklist*>(tabs->widget(tab));
    QListView* view = list->view();
    tabs->setCurrentIndex(tab);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(list->indexOf(key)).center());
}

// Saves the dialog's panel as it is shown now, then closes it.
void snap(const QString& name)
{
    // Handles pending layout and repaint events, so that the picture shows the effect of the
    // typing and clicks just made.
    QApplication::processEvents();
    shell::AppDialogRoute* route = topRoute();
    const QString path = QDir(g_folder).filePath(QStringLiteral("backup-%1-%2.png").arg(name, g_language));
    route->panel()->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    // Closes the route without a result. The caller awaits the dialog's task next, and that wait
    // depends on this close.
    route->closeWith(std::nullopt);
}

QString sample(const char* korean, const char* english)
{
    return QString::fromUtf8(g_language == QLatin1String("ko") ? korean : english);
}

// The ids run from c0 to c3 and takePictures ticks rows by them, so they must stay in step. The
// texts cover a second line, a very long name and markup; c2 and c3 belong to no group.
data::ContactLibrary sampleLibrary()
{
    QList<data::WatermarkContact> contacts;
    const QStringList texts = {sample("대외비 — 영업팀 김민수", "Confidential — Sales, Kim Minsu"),
                               sample("법무 검토용 사본\n두 번째 줄", "Legal review copy\nsecond line"),
                               sample("협력사: 아주 긴 이름의 협력사 주식회사 해외영업본부 전략기획팀 담당자 앞",
                                      "Partner: A very long partner company name, overseas sales, strategy team"),
                               QStringLiteral("<b>HTML stays text</b>")};
    for (int i = 0; i < texts.size(); ++i)
        contacts.append({QStringLiteral("c%1").arg(i), texts[i], texts[i], texts[i], {}, true, true});
    return data::ContactLibrary(contacts, {data::ContactGroup("g1", sample("영업팀", "Sales"), true, {"c0"}),
                                           data::ContactGroup("g2", sample("법무팀", "Legal"), true, {"c1"})});
}

backup::OpenedBackup opened(data::WorkspaceBackupKind kind, bool encrypted)
{
    backup::OpenedBackup backup;
    backup.bundle.kind = kind;
    backup.encrypted = encrypted;
    backup.sourcePlatform = QStringLiteral("Linux");
    backup.createdByVersion = QStringLiteral("1.0.2+100");
    return backup;
}

// Each dialog call is kept as a task and awaited only after snap. The call itself opens the
// dialog, while the await lasts until it closes, so awaiting earlier would wait for a close that
// comes only from snap.
QCoro::Task<void> takePictures(QWidget* window)
{
    auto menu = backup::showBackupMenu(window);
    snap(QStringLiteral("menu"));
    co_await std::move(menu);

    const QString title = shell::translateForState(QStringLiteral("전체 이전용 백업 암호"));
    auto password = backup::showBackupPasswordDialog(window, title);
    // Both fields get the same five letters, so the refusal pictured is about length and not about
    // a mismatch.
    type("backup-password", QStringLiteral("short"));
    type("backup-password-confirmation", QStringLiteral("short"));
    press("confirm-backup-password");
    snap(QStringLiteral("password-too-short"));
    co_await std::move(password);

    // The error text is handed in at opening. The password typed below is never submitted.
    auto unlock = backup::showBackupUnlockDialog(
        window, shell::translateForState(QStringLiteral("암호가 맞지 않거나 백업 파일이 손상되었습니다.")));
    type("import-backup-password", QStringLiteral("wrong password"));
    snap(QStringLiteral("unlock-wrong-password"));
    co_await std::move(unlock);

    QList<data::WatermarkPreset> recipes = {{"p1", sample("기본 레시피", "Default recipe"), data::defaultWatermarkSettings()}};
    auto share = backup::showShareBackupDialog(window, sampleLibrary(), recipes);
    auto* tabs = control<QTabWidget>("share-backup-tabs");
    tick(tabs, 0, QStringLiteral("c0"));
    tick(tabs, 0, QStringLiteral("c2"));
    tabs->setCurrentIndex(0);
    // Both entries have 13 characters and differ only in the last, which leaves the mismatch as
    // the reason for refusal.
    type("share-password", QStringLiteral("twelve chars!"));
    type("share-password-confirmation", QStringLiteral("twelve chars?"));
    press("export-share-backup");
    snap(QStringLiteral("share-passwords-differ"));
    co_await std::move(share);

    auto plainShare = backup::showShareBackupDialog(window, sampleLibrary(), recipes);
    // This is a new dialog, so one click switches the encryption from its starting state. No row
    // is ticked and no password is typed here.
    press("share-encryption");
    press("export-share-backup");
    snap(QStringLiteral("share-encryption-off"));
    co_await std::move(plainShare);

    const backup::ImportPreview preview{4, 2, 1, 1, 1, 1, 0};
    auto sharePreview =
        backup::showImportPreviewDialog(window, opened(data::WorkspaceBackupKind::share, false), preview);
    snap(QStringLiteral("preview-share"));
    co_await std::move(sharePreview);

    auto fullPreview = backup::showImportPreviewDialog(window, opened(data::WorkspaceBackupKind::full, true), preview);
    snap(QStringLiteral("preview-full-merge"));
    co_await std::move(fullPreview);

    auto replacePreview = backup::showImportPreviewDialog(window, opened(data::WorkspaceBackupKind::full, true), preview);
    // The dialog gets the same input as the one before, so these two clicks make the difference
    // between the pictures.
    press("import-last-settings");
    control<QRadioButton>("import-mode-replace")->click();
    snap(QStringLiteral("preview-replace"));
    co_await std::move(replacePreview);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: backup_gallery <output-folder> [ko|en]\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    // Only an exact "en" selects English; a missing argument or "EN" gives Korean.
    g_language = argc > 2 && QByteArray(argv[2]) == "en" ? QStringLiteral("en") : QStringLiteral("ko");
    QDir().mkpath(g_folder);
    shell::LocaleController locale;
    locale.setLocale(QLocale(g_language == QLatin1String("en") ? QLocale::English : QLocale::Korean));
    // The scope holds a pointer to `locale`, which is declared earlier and so destroyed later.
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::installAppTheme(&locale);

    QWidget window;
    window.resize(1100, 800);
    window.show();
    auto run = [&]() -> QCoro::Task<void> {
        auto pictures = takePictures(&window);
        co_await std::move(pictures);
        QApplication::quit();
    };
    // Starts the run from inside the event loop, because a quit() before exec() would have no
    // effect. The dropped task does not stop the coroutine, and `run` with its references lives on
    // main's stack until exec() returns.
    QTimer::singleShot(0, &app, [&] { static_cast<void>(run()); });
    return app.exec();
}
