// A gallery of the UI kit in the app's theme, in one UI language (Korean or English), saved as a
// screenshot of the X screen it runs on. Run it through tools/kit_gallery.sh (Xvfb);
// usage: kit_gallery <output.png> [ko|en]
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_checkbox.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/approved_icons.h"
#include "shell/kit/checklist.h"
#include "shell/kit/info_chip.h"
#include "shell/kit/marquee_selection_area.h"
#include "shell/kit/removable_chip.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/segmented_button_row.h"
#include "shell/kit/masked_password_field.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/small_icons.h"
#include "shell/kit/switch_row.h"
#include "shell/kit/text_size.h"
#include "shell/kit/watermark_text_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QMenu>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdio>

using namespace dorvalink::shell;

namespace {

// Set in main before any widget is built. Texts are chosen at construction, so a later change
// would not relabel anything.
bool g_korean = true;

// The gallery's sample texts in the language it shows.
QString text(const char* korean, const char* english)
{
    return QString::fromUtf8(g_korean ? korean : english);
}

// Inside this function `text` is the parameter and hides the function of that name. The colour
// comes from the dark palette whatever theme is installed.
QLabel* caption(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:%1").arg(appPaletteForBrightness(Brightness::dark).faintText.name()));
    return label;
}

QWidget* iconGrid()
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(4);
    QStringList names;
    for (const IconOutline& outline : approvedIconTable())
        names << outline.identifier;
    // These names are appended to the table's own, so they fill the last cells of the grid.
    names << QStringLiteral("dark_mode") << QStringLiteral("help_outline") << QStringLiteral("palette_outlined")
          << QStringLiteral("no_such_icon");
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new AppIcon(names[i], 24.0, QColor(0xe6, 0xe6, 0xe6)), 0, Qt::AlignHCenter);
        auto* name = caption(names[i]);
        setTextSize(name, 9);
        column->addWidget(name, 0, Qt::AlignHCenter);
        // Seven cells to a row: index 9 lands in row 1, column 2.
        layout->addWidget(cell, i / 7, i % 7);
    }
    return grid;
}

// The first two icons differ only in the flag, which puts the unmarked and the marked form side by
// side.
QWidget* marksRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new MarkedIcon(QStringLiteral("print_outlined"), false));
    layout->addWidget(new MarkedIcon(QStringLiteral("print_outlined"), true));
    layout->addWidget(new MarkedIcon(QStringLiteral("content_copy_outlined"), true));
    layout->addWidget(new RecipeIcon);
    layout->addWidget(makeFolderToolIcon(false));
    layout->addWidget(makeFolderToolIcon(true));
    layout->addWidget(caption(QStringLiteral("MarkedIcon · RecipeIcon · FolderToolIcon")));
    layout->addStretch(1);
    return row;
}

QWidget* controlsColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    SegmentedButtonStyle style;
    style.minimumSize = QSize(72, 28);
    layout->addWidget(caption(QStringLiteral("SegmentedButtonRow")));
    // The flags pair with the labels by position, so both lists need the same length; here 300 DPI
    // is the selected one. The empty braces stand for no callback.
    layout->addWidget(new SegmentedButtonRow({QStringLiteral("150 DPI"), QStringLiteral("300 DPI")}, {false, true}, {}, style));
    layout->addWidget(new SegmentedButtonRow({text("왼쪽", "Left"), text("가운데", "Centre"), text("오른쪽", "Right")},
                                             {true, false, false}, {}, style));

    layout->addWidget(caption(QStringLiteral("AppCheckbox: on · off · disabled")));
    auto* boxes = new QWidget;
    auto* boxesRow = new QHBoxLayout(boxes);
    boxesRow->setContentsMargins(0, 0, 0, 0);
    boxesRow->addWidget(new AppCheckbox(true, [](bool) {}));
    boxesRow->addWidget(new AppCheckbox(false, [](bool) {}));
    // An empty callback is what makes this the disabled box of the caption. The two before it get
    // a callback that does nothing, so they stay enabled.
    boxesRow->addWidget(new AppCheckbox(true, {}));
    boxesRow->addStretch(1);
    layout->addWidget(boxes);

    layout->addWidget(caption(QStringLiteral("Checklist")));
    // Both checklists share this set through the pointer. It holds one of the two keys, so the
    // first list shows a ticked row beside an unticked one.
    auto selected = std::make_shared<QSet<QString>>(QSet<QString>{QStringLiteral("library")});
    layout->addWidget(new Checklist({{QStringLiteral("library"), text("문구 라이브러리", "Watermark library")},
                                     {QStringLiteral("recipes"), text("레시피", "Recipes")}},
                                    selected, {}));
    // A list without items, to picture its empty state.
    layout->addWidget(new Checklist({}, selected, {}));

    layout->addWidget(caption(QStringLiteral("SwitchRow · MaskedPasswordField · ProgressRing")));
    layout->addWidget(new SwitchRow(text("로그인 정보 기억", "Remember my sign-in"),
                                    text("이 컴퓨터의 키체인에 저장합니다.", "Kept in this computer's keychain."), true, [](bool) {}));
    layout->addWidget(new SwitchRow(text("도움말 표시", "Show tooltips"), {}, false, [](bool) {}));
    auto* secrets = new QWidget;
    auto* secretsRow = new QHBoxLayout(secrets);
    secretsRow->setContentsMargins(0, 0, 0, 0);
    auto* password = new MaskedPasswordField;
    password->setText(QStringLiteral("secret"));
    secretsRow->addWidget(password, 1);
    secretsRow->addWidget(new ProgressRing);
    layout->addWidget(secrets);
    layout->addStretch(1);
    return column;
}

// Hands back, through the references, the widgets that main brings into a hovered or focused state
// once the window is shown. The returned panel holds them, so the pointers are good only as long
// as it lives.
QWidget* taskPanel(QList<QWidget*>& hoverLater, QWidget*& focusLater)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(new WatermarkTextBox(QStringLiteral("task-quick-input"),
                                           text("문구를 입력하고 Enter", "Type a watermark, then Enter"),
                                           [](const QString&) { return true; }));
    auto* chips = new QWidget;
    auto* chipsRow = new QHBoxLayout(chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    // The chips are collected in this order, and main hovers the first one.
    for (const QString& chipText : {text("대외비 — 홍길동", "Confidential — Jane Doe"), text("영업팀", "Sales team")}) {
        auto* label = new QLabel(chipText);
        // The right padding of 30px, against 8px on the left, leaves room for the remove button
        // that shows on hover.
        label->setStyleSheet(QStringLiteral("border:1px solid #555;border-radius:5px;padding:4px 30px 4px 8px"));
        auto* chip = new RemovableChip(label, [] {}, text("제거", "Remove"));
        chipsRow->addWidget(chip);
        hoverLater << chip;
    }
    chipsRow->addStretch(1);
    layout->addWidget(chips);
    const AppPalette palette = appPaletteForBrightness(Brightness::dark);
    layout->addWidget(new InfoChip(QStringLiteral("info_outline"), palette.positive,
                                   text("모든 PDF가 생성되었습니다. 폴더를 공유할 준비가 되었습니다.",
                                        "Every PDF was created. The folder is ready to share.")));
    layout->addWidget(new InfoChip(QStringLiteral("info_outline"), palette.caution,
                                   text("문구는 10,000자까지 입력할 수 있습니다.", "Use at most 10,000 characters per watermark.")));
    layout->addStretch(1);

    auto* trailing = new QWidget;
    auto* actions = new QHBoxLayout(trailing);
    actions->setContentsMargins(0, 0, 0, 0);
    focusLater = appIconButton(QStringLiteral("playlist_add"), [] {}, {text("여러 문구 추가", "Add multiple watermarks")});
    actions->addWidget(focusLater);
    // Gets an empty callback where the button before it gets one that does nothing, so the row
    // shows both cases.
    actions->addWidget(appIconButton(QStringLiteral("delete_outline"), {}, {text("삭제", "Delete")}));
    return new SectionPanel({text("작업 문구", "Task watermarks"), body, trailing, nullptr,
                             QStringLiteral("description_outlined"), std::nullopt});
}

// Returns the marquee area and gives out `content` separately, because main sends its mouse events
// straight to that widget and in its coordinates.
MarqueeSelectionArea* marqueeDemo(QWidget*& content)
{
    auto* scroll = new QScrollArea;
    content = new QWidget;
    // The rows end at x = 220, which leaves an empty strip 90 pixels wide on the right where a
    // drag can start without hitting a row.
    content->setFixedSize(310, 400);
    QHash<QString, QPointer<QWidget>> rows;
    const QStringList texts = {text("영업팀 배포본", "Sales copy"),      text("법무 검토용", "Legal review copy"),
                               text("인사팀 — 김민수", "HR — Kim Minsu"), text("협력사: Acme", "Partner: Acme Corp."),
                               text("외부 감사용", "External audit"),     text("이사회", "Board members")};
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new QLabel(texts[i], content);
        // Rows are 28 high and 34 apart: row 2 covers y from 76 to 104. The drag in main is laid
        // out against these numbers.
        row->setGeometry(10, 8 + i * 34, 210, 28);
        row->setStyleSheet(QStringLiteral("background:#303030;border-radius:4px;padding-left:8px"));
        rows.insert(QStringLiteral("r%1").arg(i), row);
    }
    scroll->setWidget(content);
    auto* area = new MarqueeSelectionArea(scroll);
    area->setObjectName(QStringLiteral("task-marquee"));
    area->setItemWidgets(rows);
    // Captures a copy of the map, since the local one is gone when a selection changes. Every row
    // is restyled each time, so a row that drops out of the selection loses its highlight. The
    // rows must still exist when this runs.
    area->onSelectionChanged = [rows](const QSet<QString>& selection) {
        for (auto it = rows.begin(); it != rows.end(); ++it)
            it.value()->setStyleSheet(selection.contains(it.key())
                                          ? QStringLiteral("background:#414141;border:1px solid #FEB71B;border-radius:4px;padding-left:8px")
                                          : QStringLiteral("background:#303030;border-radius:4px;padding-left:8px"));
    };
    area->setFixedSize(340, 200);
    return area;
}

// Draws the dialog without ever opening it. The route lives only in this function, and the pixmap
// returned does not depend on it.
QPixmap dialogPreview()
{
    AppDialogRoute route(nullptr, true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* title = new QLabel(text("백업에서 복원", "Restore from backup"));
    setTextSize(title, 15, QFont::Bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(text("현재 작업 공간을 백업 내용으로 바꿉니다.", "The workspace will be replaced by the backup.")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(makeAppButton(text("취소", "Cancel"), AppButtonVariant::text));
    buttons->addWidget(makeAppButton(text("복원", "Restore"), AppButtonVariant::filled));
    layout->addLayout(buttons);
    route.setContent(content);
    // Nothing is shown here, so the sizes have to be worked out by hand before the panel is
    // grabbed.
    route.adjustSize();
    route.panel()->adjustSize();
    return route.panel()->grab();
}

// Qt's standard widgets as the theme draws them, and a menu as it pops up (drawn into a picture: a popup
// would take the keyboard focus away from the gallery).
QWidget* standardControls(QWidget*& field)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Has no parent yet. Its widgets get `row` as their parent when addLayout attaches the column
    // below, and the two radio buttons exclude each other because they then share that parent.
    auto* column = new QVBoxLayout;
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(text("출력 폴더", "Output folder"));
    edit->setFixedWidth(220);
    column->addWidget(edit);
    auto* check = new QCheckBox(text("페이지를 이미지로 변환", "Turn pages into images"));
    check->setChecked(true);
    column->addWidget(check);
    column->addWidget(new QCheckBox(text("암호 보호", "Password protection")));
    auto* radio = new QRadioButton(text("150 DPI", "150 DPI"));
    radio->setChecked(true);
    column->addWidget(radio);
    column->addWidget(new QRadioButton(text("300 DPI", "300 DPI")));
    auto* off = new QCheckBox(text("사용할 수 없음", "Unavailable"));
    off->setEnabled(false);
    column->addWidget(off);
    column->addStretch(1);
    layout->addLayout(column);
    layout->addSpacing(190); // room for the tooltip

    // Lives on the stack and is never popped up; only its picture goes into the gallery.
    QMenu menu;
    menu.addAction(makeAppIcon(QStringLiteral("settings_outlined")), text("설정", "Settings"));
    menu.addSeparator();
    for (const QString& mode : {text("라이트 모드", "Light mode"), text("다크 모드", "Dark mode")}) {
        QAction* action = menu.addAction(mode);
        action->setCheckable(true);
        // Compares with the same translated pair, so the dark entry is the checked one in either
        // language.
        action->setChecked(mode == text("다크 모드", "Dark mode"));
    }
    menu.addSeparator();
    menu.addAction(text("도움말 · 튜토리얼", "Help · Tutorial"))->setEnabled(false);
    menu.adjustSize();
    menu.setActiveAction(menu.actions().at(1));
    auto* picture = new QLabel;
    picture->setPixmap(menu.grab());
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addStretch(1);
    field = edit;
    return row;
}

} // namespace

// Exit codes are 2 for a missing argument, 1 when the picture cannot be saved and 0 on success.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kit_gallery <output.png> [ko|en]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Korean unless the second argument is exactly "en".
    g_korean = argc < 3 || QByteArray(argv[2]) != "en";
    LocaleController locale;
    locale.setLocale(QLocale(g_korean ? QLocale::Korean : QLocale::English));
    // Must be in place before the widgets below are built. It holds a pointer to `locale`, which
    // is declared earlier and so outlives it.
    ScopedSettingsService<LocaleController> scope(&locale);
    installAppTheme(&locale);

    QWidget window;
    // Without a frame the captured area holds just the gallery, with no title bar.
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(24);

    auto* brand = new QHBoxLayout;
    auto* wordmark = new QLabel;
    wordmark->setPixmap(QPixmap(brandWordmarkAsset(&window)).scaledToHeight(48, Qt::SmoothTransformation));
    auto* plain = new QLabel;
    plain->setPixmap(QPixmap(wordmarkAssetFor(&window)).scaledToHeight(36, Qt::SmoothTransformation));
    brand->addWidget(wordmark);
    brand->addSpacing(24);
    brand->addWidget(plain);
    brand->addStretch(1);
    grid->addLayout(brand, 0, 0, 1, 2);

    // Filled by taskPanel while the panel is built and read in the first timer.
    QList<QWidget*> hoverLater;
    QWidget* focusLater = nullptr;
    auto* panel = taskPanel(hoverLater, focusLater);
    panel->setFixedSize(520, 330);
    grid->addWidget(panel, 1, 0);
    grid->addWidget(controlsColumn(), 1, 1);
    grid->addWidget(caption(QStringLiteral("AppIcon: approved outlines, then Material fallbacks")), 2, 0);
    grid->addWidget(iconGrid(), 3, 0);
    grid->addWidget(marksRow(), 4, 0);
    QWidget* marqueeContent = nullptr;
    auto* marquee = marqueeDemo(marqueeContent);
    grid->addWidget(caption(QStringLiteral("MarqueeSelectionArea (mid-drag) · AppDialog")), 2, 1);
    grid->addWidget(marquee, 3, 1);
    auto* dialog = new QLabel;
    dialog->setPixmap(dialogPreview());
    // Spans rows 4 and 5 of the right column, beside the marks row and the caption under it.
    grid->addWidget(dialog, 4, 1, 2, 1);
    grid->addWidget(caption(QStringLiteral("Qt's own controls in the theme: QLineEdit · QCheckBox · QRadioButton · QMenu · QToolTip")),
                    5, 0);
    QWidget* field = nullptr;
    grid->addWidget(standardControls(field), 6, 0);

    window.resize(1120, 880);
    window.move(0, 0);
    window.show();
    // The focus set later is drawn as keyboard focus only while this window is the active one.
    window.activateWindow();

    // The delay gives the window time to be shown and laid out, since mapToGlobal and the focus
    // need real geometry. The screenshot follows 800 ms later, which leaves time for the new
    // states to be painted.
    QTimer::singleShot(400, &app, [&] {
        // An icon button has the keyboard focus; the pointer is over the first chip, so its remove button shows;
        // a marquee is half-way.
        focusLater->setFocus();
        // Sent straight to the chip, so the real pointer does not have to move. sendEvent delivers
        // before it returns, which is why events on the stack are enough.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), hoverLater.first()->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(hoverLater.first(), &enter);
        // Presses at x = 300, right of the rows, so the drag starts on empty ground.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 10), marqueeContent->mapToGlobal(QPointF(300, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(marqueeContent, &press);
        // A move has no button of its own, but the left one must be reported as held for this to
        // count as a drag. The rectangle from (300, 10) to (120, 100) crosses the first three
        // rows, whose y ranges are 8–36, 42–70 and 76–104. No release is sent, so the marquee is
        // still open when the picture is taken.
        QMouseEvent move(QEvent::MouseMove, QPointF(120, 100), marqueeContent->mapToGlobal(QPointF(120, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(marqueeContent, &move);
        // The field is 220 wide, so an offset of 232 puts the tooltip 12 pixels to its right, in
        // the space standardControls keeps free.
        QToolTip::showText(field->mapToGlobal(QPoint(232, -4)), text("출력 폴더를 선택하세요", "Choose the output folder"));
    });
    QTimer::singleShot(1200, &app, [&] {
        const QRect area = window.frameGeometry();
        // Grabs the screen area and not the widget, because the tooltip is a window of its own and
        // would be missing from window.grab().
        const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const bool saved = shot.save(output);
        std::fprintf(saved ? stdout : stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(output));
        // This code becomes the return value of app.exec(), and so of the program.
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
