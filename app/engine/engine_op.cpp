/*
 * Maps each operation to its wire string and derives the prefixed text from that same string, so
 * both keep one spelling.
 */
#include "engine/engine_op.h"

namespace dorvalink::engine {

std::string engineOpWireName(EngineOp op)
{
    switch (op) {
    case EngineOp::open: return "open";
    case EngineOp::editorOpen: return "editorOpen";
    case EngineOp::editorGetMetadata: return "editorGetMetadata";
    case EngineOp::editorPageMediaBox: return "editorPageMediaBox";
    case EngineOp::editorMutate: return "editorMutate";
    case EngineOp::editorSave: return "editorSave";
    case EngineOp::stampAndSave: return "stampAndSave";
    case EngineOp::docDispose: return "docDispose";
    // Leaves the switch for the final return, so a value outside the enumerators still yields a
    // string.
    case EngineOp::editorDispose: break;
    }
    return "editorDispose";
}

QString engineOpText(EngineOp op)
{
    return QStringLiteral("EngineOp.") + QString::fromStdString(engineOpWireName(op));
}

} // namespace dorvalink::engine
