#pragma once

#include "export/export_progress_snapshot.h"

#include <QObject>

namespace dorvalink::exporting {

// Holds a run's current snapshot and tells its listeners (the progress dialog) about every one published.
// After dispose() nothing more is published or told.
class ExportProgressNotifier : public QObject {
    Q_OBJECT

public:
    explicit ExportProgressNotifier(ExportProgressSnapshot initial, QObject* parent = nullptr)
        : QObject(parent), m_value(std::move(initial))
    {
    }

    const ExportProgressSnapshot& value() const { return m_value; }
    bool isDisposed() const { return m_disposed; }

    void publish(ExportProgressSnapshot snapshot)
    {
        if (m_disposed)
            return;
        m_value = std::move(snapshot);
        Q_EMIT published(m_value);
    }

    void dispose()
    {
        m_disposed = true;
        disconnect(this, nullptr, nullptr, nullptr);
    }

Q_SIGNALS:
    void published(const dorvalink::exporting::ExportProgressSnapshot& snapshot);

private:
    ExportProgressSnapshot m_value;
    bool m_disposed = false;
};

} // namespace dorvalink::exporting
