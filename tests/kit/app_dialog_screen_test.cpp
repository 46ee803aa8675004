// An app dialog on a real X display that has no compositing manager (a plain Xvfb of the test's own): the
// window behind the dialog must show through the barrier, dimmed, not turn black.
#include "shell/kit/app_dialog.h"
#include "support/child_program.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace dorvalink::shell;

namespace {

const QColor kWindowColour(40, 160, 220);
const QRect kWindowGeometry(40, 40, 480, 360);
// A point of the window that the dialog's panel does not cover, in screen coordinates.
const QPoint kBehindTheDialog = kWindowGeometry.topLeft() + QPoint(12, 12);
constexpr char kPictureVariable[] = "DORVALINK_SCREEN_PICTURE";

// The child program: a window of a known colour with an app dialog open over it; the whole screen is saved
// to the picture file the test names.
int showDialogOverAColouredWindow()
{
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kWindowColour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(kWindowGeometry);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;

    QCoro::Task<std::optional<QVariant>> dialog =
        showAppDialogValue(&window, [](AppDialogRoute&) { return new QLabel(QStringLiteral("dialog")); });
    auto* route = window.findChild<AppDialogRoute*>();
    if (!route || !QTest::qWaitForWindowExposed(route))
        return 4;
    // Both windows drawn now: the picture of the screen is taken on the same connection, after them.
    window.repaint();
    route->repaint();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const bool saved = screen.save(qEnvironmentVariable(kPictureVariable), "PNG");
    route->closeWith(std::nullopt);
    dorvalink::test::runTask(std::move(dialog));
    return saved ? 0 : 5;
}

const bool childRegistered =
    dorvalink::test::registerChildProgram("dialog-over-coloured-window", &showDialogOverAColouredWindow);

// A display of its own: Xvfb picks a free number and writes it on its standard output.
class VirtualScreen {
public:
    VirtualScreen()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted())
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(20'000)) {
        }
        const QByteArray line = m_server.readLine().trimmed();
        if (!line.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(line);
    }
    ~VirtualScreen()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // Empty when the server did not start.
    const QString& display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

TEST(AppDialogOnScreen, TheWindowBehindADialogShowsDimmedWithoutACompositor)
{
    ASSERT_TRUE(childRegistered);
    VirtualScreen screen;
    ASSERT_FALSE(screen.display().isEmpty()) << "this test needs Xvfb (Debian package xvfb) on the PATH";

    const dorvalink::test::TempDir folder;
    const QString picturePath = folder.filePath(QStringLiteral("screen.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen.display());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QString::fromLatin1(kPictureVariable), picturePath);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The platform on the command line wins over the offscreen one every test program sets for itself.
    child.start(QCoreApplication::applicationFilePath(),
                dorvalink::test::childProgramArguments("dialog-over-coloured-window")
                    << QStringLiteral("-platform") << QStringLiteral("xcb"));
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0);

    const QImage picture(picturePath);
    ASSERT_FALSE(picture.isNull());
    // Dimmed: the window's own colour, darker by one factor in every channel; black and the undimmed colour
    // both fail.
    const QColor behind = picture.pixelColor(kBehindTheDialog);
    const double factor = behind.blueF() / kWindowColour.blueF();
    EXPECT_GT(factor, 0.25) << behind.name().toStdString();
    EXPECT_LT(factor, 0.75) << behind.name().toStdString();
    EXPECT_NEAR(behind.red(), kWindowColour.red() * factor, 4) << behind.name().toStdString();
    EXPECT_NEAR(behind.green(), kWindowColour.green() * factor, 4) << behind.name().toStdString();
}
