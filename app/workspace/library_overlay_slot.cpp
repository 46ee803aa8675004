// The library overlay's region: the header with the top bar's slot and the close button, then the panel.

#include "workspace/panel_slots.h"

#include "shell/kit/app_tooltip.h"
#include "shell/kit/translated_texts.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/library/library_overlay_body.h"
#include "workspace/workspace_screen_state.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace dorvalink::workspace {

// Builds the overlay by placing the caller's topBarSlot and a close button in one trailing row,
// then handing that row and a new LibraryOverlayBody to makePanelPlaceholder. The body and the
// close button work on the same overlay controller, taken from state.
QWidget* buildLibraryOverlay(WorkspaceScreenState& state, QWidget* topBarSlot, QWidget* parent)
{
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Adding the slot to the layout makes trailing its parent, so from here it is deleted together
    // with that row.
    row->addWidget(topBarSlot);
    // QPointer turns null when the state is destroyed, so a click arriving after that does nothing
    // instead of reaching a dead object.
    const QPointer<WorkspaceScreenState> guard(&state);
    shell::IconButtonOptions close;
    close.automationKey = QStringLiteral("watermark-library-close");
    QToolButton* closeButton = shell::appIconButton(
        QStringLiteral("close"),
        [guard] {
            if (guard)
                guard->libraryOverlay().setOpen(false);
        },
        close);
    (new shell::TranslatedTexts(closeButton))->setToolTip(closeButton, QStringLiteral("워터마크 전체 보기 닫기"));
    row->addWidget(closeButton);
    return makePanelPlaceholder(QStringLiteral("watermark-library-panel"), QStringLiteral("전체 워터마크 · 그룹"),
                                QStringLiteral("folder_special_outlined"), trailing,
                                new LibraryOverlayBody(state.libraryOverlay()), parent);
}

} // namespace dorvalink::workspace
