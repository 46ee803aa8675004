#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace dorvalink::shell {

// One check-box row per (key, label); the selected keys live in a set the caller owns and shares.
// With no items it shows the catalogue's "nothing to select" message.
class Checklist : public QWidget {
    Q_OBJECT
public:
    Checklist(QList<QPair<QString, QString>> items, std::shared_ptr<QSet<QString>> selectedKeys,
              std::function<void()> onChanged, QWidget* parent = nullptr);
};

} // namespace dorvalink::shell
