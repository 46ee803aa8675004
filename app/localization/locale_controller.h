#pragma once

#include <QLatin1String>
#include <QLocale>
#include <QObject>

namespace dorvalink::shell {

// The preference that holds the chosen UI language as its tag.
inline constexpr QLatin1String kAppLocalePreferenceKey{"app.locale"};

// The UI language every screen reads. The app shell creates it, loads the stored language into it and
// installs it as the process's locale scope (settings_scopes.h); storing a choice is the app shell's.
class LocaleController : public QObject {
    Q_OBJECT

public:
    explicit LocaleController(QObject* parent = nullptr);

    const QLocale& locale() const { return m_locale; }
    void setLocale(const QLocale& locale);

    // True on a first run that still has to ask for a language.
    bool needsLanguageChoice() const { return m_needsLanguageChoice; }
    void setNeedsLanguageChoice(bool needed);

Q_SIGNALS:
    void localeChanged(const QLocale& locale);
    void needsLanguageChoiceChanged(bool needed);

private:
    QLocale m_locale{QLocale::Korean};
    bool m_needsLanguageChoice = false;
};

} // namespace dorvalink::shell
