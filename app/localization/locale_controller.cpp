/*
 * Holds the UI language and the pending first-run choice, and signals real changes only.
 */
#include "localization/locale_controller.h"

namespace dorvalink::shell {

LocaleController::LocaleController(QObject* parent) : QObject(parent) {}

void LocaleController::setLocale(const QLocale& locale)
{
    if (locale == m_locale)
        return;
    // Stored before the signal, so receivers that read locale() get the new language.
    m_locale = locale;
    Q_EMIT localeChanged(m_locale);
}

void LocaleController::setNeedsLanguageChoice(bool needed)
{
    if (needed == m_needsLanguageChoice)
        return;
    m_needsLanguageChoice = needed;
    Q_EMIT needsLanguageChoiceChanged(needed);
}

} // namespace dorvalink::shell
