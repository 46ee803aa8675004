/*
 * Connects a view's retranslation to the controller installed at the time of the call.
 */
#include "localization/ui_language_follower.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

namespace dorvalink::shell {

void followUiLanguage(QObject* receiver, std::function<void()> retranslate)
{
    // A controller installed later is not followed. Passing the receiver as context ends the
    // connection when it is destroyed.
    if (LocaleController* controller = localeControllerOf())
        QObject::connect(controller, &LocaleController::localeChanged, receiver,
                         [retranslate = std::move(retranslate)] { retranslate(); });
}

} // namespace dorvalink::shell
