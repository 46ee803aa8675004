#pragma once

// The first run's question, before anything else: a card with the heading "Language" and one row per UI
// language, each in its own script. Choosing stores the language (and seeds the sample library in it);
// once that has worked the locale controller's first-run question ends and the shell moves on. A failure
// is shown in a message and the question stays.

#include "platform/preferences_store.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace dorvalink::shell {

class LocaleController;

class LanguageChoiceScreen : public QWidget {
    Q_OBJECT
public:
    LanguageChoiceScreen(QPointer<LocaleController> controller, std::shared_ptr<platform::PreferencesStore> store,
                         QWidget* parent = nullptr);

    // True while a choice is being stored (the rows take no second choice meanwhile).
    bool isChoosing() const { return m_choosing; }

Q_SIGNALS:
    // A choice has ended, stored or not.
    void choiceEnded();

private:
    void choose(const QString& tag);
    void setChoosing(bool choosing);

    QPointer<LocaleController> m_controller;
    std::shared_ptr<platform::PreferencesStore> m_store;
    QList<QPushButton*> m_rows;
    bool m_choosing = false;
};

} // namespace dorvalink::shell
