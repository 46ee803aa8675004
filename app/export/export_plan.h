#pragma once

namespace dorvalink::exporting {

// The outputs one run would make: every source PDF with every task text.
struct ExportPlan {
    static constexpr int kMaxOutputs = 500;

    int pdfCount = 0;
    int textCount = 0;

    // Widened so that no count of sources and texts overflows the product.
    long long outputCount() const { return static_cast<long long>(pdfCount) * textCount; }
    bool exceedsLimit() const { return outputCount() > kMaxOutputs; }
    bool isRunnable() const { return pdfCount > 0 && textCount > 0 && !exceedsLimit(); }
};

} // namespace dorvalink::exporting
