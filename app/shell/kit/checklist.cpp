#include "shell/kit/checklist.h"

#include "localization/app_localizations.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace dorvalink::shell {

Checklist::Checklist(QList<QPair<QString, QString>> items, std::shared_ptr<QSet<QString>> selectedKeys,
                     std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    if (items.isEmpty()) {
        auto* empty = new QLabel(appLocalizationsOf().noItemsToSelectMessage(), this);
        empty->setObjectName(QStringLiteral("checklist-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return;
    }
    for (const auto& [key, label] : items) {
        auto* row = new QCheckBox(label, this);
        row->setObjectName(QStringLiteral("checklist-") + key);
        row->setChecked(selectedKeys->contains(key));
        connect(row, &QCheckBox::toggled, this, [selectedKeys, onChanged, key](bool checked) {
            if (checked)
                selectedKeys->insert(key);
            else
                selectedKeys->remove(key);
            if (onChanged)
                onChanged();
        });
        column->addWidget(row);
    }
    column->addStretch(1);
}

} // namespace dorvalink::shell
