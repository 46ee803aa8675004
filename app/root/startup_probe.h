#pragma once

// The start-up benchmark's probe, off unless DORVALINK_STARTUP_PROBE is set: it writes on standard error
// when the window's first frame is painted ("startup-probe first-frame <ns>") and when a signed-in
// workspace has restored its library and painted it ("startup-probe workspace-painted <ns>"), as
// nanoseconds of the real-time clock, which the benchmark script compares with its own before the exec.
// With the value "exit" the app quits after the workspace's paint.

class QWidget;

namespace dorvalink::root {

bool startupProbeEnabled();

// Reports the first paint of `window`.
void probeFirstFrame(QWidget* window);
// Reports the first paint of `screen` from now on: the signed-in workspace with its library restored.
void probeWorkspacePainted(QWidget* screen);

} // namespace dorvalink::root
