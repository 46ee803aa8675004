#pragma once

#include "engine/pdf_engine_client.h"
#include "engine/pdf_memory_budget.h"

namespace dorvalink::engine {

// The stamping engine the export and the preview stamp with: the fixed memory budget and the engine client
// its runs talk to. Cheap to copy; every run takes its own copy.
struct PdfStampEngine {
    PdfMemoryBudget budget = kPdfMemoryBudget;
    // None: the process-wide client, made at its first use. Tests hand in their own.
    PdfEngineClient* client = nullptr;

    PdfEngineClient& engineClient() const { return client ? *client : PdfEngineClient::shared(); }
};

} // namespace dorvalink::engine
