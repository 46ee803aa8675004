#pragma once

// The fixed texts of a view, kept with their Korean source: each is shown in the UI language when it is
// added and again after every change of the language (followUiLanguage). A text whose widget is gone is
// skipped. Made as a child of the view, so it follows the language as long as the view lives.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace dorvalink::shell {

class TranslatedTexts : public QObject {
public:
    explicit TranslatedTexts(QWidget* view);

    // `show` puts the translated text where it belongs; it runs only while `owner` lives.
    void add(QWidget* owner, const QString& korean, std::function<void(const QString&)> show);

    void setText(QLabel* label, const QString& korean);
    void setText(QAbstractButton* button, const QString& korean);
    void setPlaceholder(QLineEdit* field, const QString& korean);
    void setPlaceholder(QPlainTextEdit* field, const QString& korean);
    void setToolTip(QWidget* widget, const QString& korean); // through appTooltip
    void setAccessibleName(QWidget* widget, const QString& korean);

private:
    void retranslate() const;

    std::vector<std::function<void()>> m_texts;
};

} // namespace dorvalink::shell
