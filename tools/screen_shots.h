#pragma once

// What the screenshot programs share: waiting without blocking, grabbing a window from the (virtual) screen,
// and the program's frame that shoots every scene once in each of the five UI languages.

#include "common/async.h"
#include "localization/language_tags.h"
#include "shell/kit/animation_settings.h"
#include "shell/kit/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace dorvalink::tools {

inline QCoro::Task<void> pause(int ms)
{
    QCoro::Task<void> waiting = delayFor(std::chrono::milliseconds(ms));
    co_await std::move(waiting);
}

// Saves the part of the screen at `globalArea` (on the window's screen) as `path`, and says so.
inline bool grabArea(QWidget& window, const QRect& globalArea, const QString& path)
{
    const QPixmap shot = window.screen()->grabWindow(0, globalArea.x(), globalArea.y(), globalArea.width(),
                                                     globalArea.height());
    const bool saved = shot.save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(path));
    return saved;
}

inline bool grab(QWidget& window, const QString& path)
{
    return grabArea(window, window.frameGeometry(), path);
}

// Makes `window` the stage of a screenshot program: frameless, filled with the theme's background, of
// `size` at the screen's top-left corner, shown, and laid out by a `Layout` without margins, which it returns.
template <typename Layout>
Layout* showShotStage(QWidget& window, QSize size)
{
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    auto* layout = new Layout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(size);
    window.move(0, 0);
    window.show();
    return layout;
}

// Runs `shootLanguage` for each UI language ("ko", "en", "zh-Hans", "zh-Hant", "ja") with the app's theme and
// no animations; the exit code says whether every picture was saved. Usage of the program: <name> <output folder>.
inline int shootInEachLanguage(int argc, char** argv, const char* name,
                               std::function<QCoro::Task<bool>(QString tag, QDir out)> shootLanguage)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", name);
        return 2;
    }
    shell::setAnimationsEnabled(false);
    shell::installAppTheme();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        [](QDir out, int* exitCode, std::function<QCoro::Task<bool>(QString, QDir)> shoot) -> QCoro::Task<void> {
            bool saved = true;
            for (const QString& tag : shell::supportedUiLanguageTags()) {
                QCoro::Task<bool> shots = shoot(tag, out);
                saved &= co_await std::move(shots);
            }
            *exitCode = saved ? 0 : 1;
            QCoreApplication::exit(*exitCode);
        }(out, &exitCode, shootLanguage);
    });
    app.exec();
    return exitCode;
}

} // namespace dorvalink::tools
