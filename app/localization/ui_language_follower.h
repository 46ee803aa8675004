#pragma once

#include <QObject>

#include <functional>

namespace dorvalink::shell {

// The one way a view learns that the UI language changed: `retranslate` runs after every change of the
// language controller in scope, once the new language is in force (every translation read in it answers in
// the new language), for as long as `receiver` lives. Without a controller in scope it never runs.
void followUiLanguage(QObject* receiver, std::function<void()> retranslate);

} // namespace dorvalink::shell
