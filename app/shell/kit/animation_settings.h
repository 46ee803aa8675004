#pragma once

// The app-wide switch for motion: with animations off, things that would move jump to their end at once
// and decorative motion does not happen. Off when the environment variable DORVALINK_ANIMATIONS is "off"
// (screenshots, slow remote desktops); tests switch it themselves.

namespace dorvalink::shell {

bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

} // namespace dorvalink::shell
