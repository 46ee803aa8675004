#pragma once

// Small composed icons: an icon with the crossed-dash restriction mark, the recipe mark and the folder
// tool icon.

#include "shell/kit/app_icon.h"

#include <QString>
#include <QWidget>

namespace dorvalink::shell {

// A 24 × 24 box with the icon at 20; when marked, the crossed-dash mark over the whole box.
class MarkedIcon : public QWidget {
    Q_OBJECT
public:
    MarkedIcon(const QString& icon, bool marked, QWidget* parent = nullptr);
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    bool m_marked;
};

// The 20 × 20 fork-and-knife recipe mark in the ambient icon colour.
class RecipeIcon : public QWidget {
    Q_OBJECT
public:
    explicit RecipeIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// folder_special_outlined at 20, amber while active, else in the ambient icon colour.
AppIcon* makeFolderToolIcon(bool active, QWidget* parent = nullptr);

} // namespace dorvalink::shell
