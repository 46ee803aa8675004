#pragma once

// Puts an export's worth of work on a screen state without files: `pdfs` listed sources and `texts` task
// texts, each a library contact of its own. The bar's values read only these.

#include "workspace/control/source_pdf_controller.h"
#include "workspace/workspace_fixture.h"

namespace dorvalink::test {

inline void listWork(workspace::WorkspaceScreenState& state, int pdfs, int texts)
{
    QStringList paths;
    for (int i = 0; i < pdfs; ++i)
        paths.append(QStringLiteral("/pdfs/%1.pdf").arg(i));
    state.sourcePdfs().clear();
    state.sourcePdfs().listChecked(paths);
    QList<data::WatermarkContact> contacts;
    QStringList ids;
    for (int i = 0; i < texts; ++i) {
        contacts.append(contactOf(QStringLiteral("c%1").arg(i), QStringLiteral("Text %1").arg(i)));
        ids.append(contacts.last().id);
    }
    state.task().replaceLibraryAndTask(data::ContactLibrary(contacts, {}), ids);
}

} // namespace dorvalink::test
