/*
 * Logs an engine failure as a warning, unquoted so that its text is not escaped.
 */
#include "engine/engine_operation.h"

#include <QDebug>

namespace dorvalink::engine {

void reportUnobservedEngineFailure(const std::exception_ptr& error)
{
    qWarning().noquote() << "Unobserved engine failure:" << errorTextForm(error);
}

} // namespace dorvalink::engine
