#pragma once

// The five UI languages, each installed for a while as the one the app speaks.

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/text_size.h"

#include <QLocale>

#include <array>

namespace dorvalink::test {

inline std::array<QLocale, 5> uiLanguages()
{
    return {QLocale(QLocale::Korean), QLocale(QLocale::English), QLocale(QLocale::Japanese),
            QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China),
            QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)};
}

// Installs `language` as the UI language, with its text sizes, until it goes (the next one sizes the texts
// for itself).
class UiLanguage {
public:
    explicit UiLanguage(const QLocale& language) : m_scope(&m_controller)
    {
        m_controller.setLocale(language);
        shell::refreshTextSizes();
    }
    UiLanguage(const UiLanguage&) = delete;
    UiLanguage& operator=(const UiLanguage&) = delete;

private:
    shell::LocaleController m_controller;
    shell::ScopedSettingsService<shell::LocaleController> m_scope;
};

} // namespace dorvalink::test
