#pragma once

#include <QObject>

namespace dorvalink::shell {

// Whether the app shows its tooltips.
class TooltipSettings : public QObject {
    Q_OBJECT

public:
    explicit TooltipSettings(QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    bool m_enabled = true;
};

} // namespace dorvalink::shell
