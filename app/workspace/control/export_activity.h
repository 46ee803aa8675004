#pragma once

// What the screen shows of the export: whether one runs, whether a processing limit stopped it, and how many
// outputs it has saved.

namespace dorvalink::workspace {

struct ExportActivity {
    bool running = false;
    bool limitStopped = false;
    int savedCount = 0;
};

} // namespace dorvalink::workspace
