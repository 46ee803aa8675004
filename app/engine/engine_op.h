#pragma once

#include <QString>

#include <string>

namespace dorvalink::engine {

// The engine's operations; each one's wire name is the value's name.
enum class EngineOp { open, editorOpen, editorGetMetadata, editorPageMediaBox, editorMutate, editorSave, stampAndSave, docDispose, editorDispose };

std::string engineOpWireName(EngineOp op);
// "EngineOp." followed by the value name.
QString engineOpText(EngineOp op);

} // namespace dorvalink::engine
