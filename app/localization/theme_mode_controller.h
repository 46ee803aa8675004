#pragma once

#include <QObject>

namespace dorvalink::shell {

enum class ThemeMode { System, Light, Dark };

// The stored theme mode. The app always draws its dark theme; the mode is kept so that a stored choice
// survives and the menus can show it.
class ThemeModeController : public QObject {
    Q_OBJECT

public:
    explicit ThemeModeController(QObject* parent = nullptr);

    ThemeMode themeMode() const { return m_mode; }
    void setThemeMode(ThemeMode mode);

Q_SIGNALS:
    void themeModeChanged(dorvalink::shell::ThemeMode mode);

private:
    ThemeMode m_mode = ThemeMode::Dark;
};

} // namespace dorvalink::shell
