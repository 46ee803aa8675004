#pragma once

// The one field for passwords in every screen: each character shows as "•", and the field never hands
// its text to the clipboard (copy, cut and drag are off, as for any masked field) or to input-method
// prediction.

#include <QLineEdit>

namespace dorvalink::shell {

class MaskedPasswordField : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedPasswordField(const QString& automationKey = {}, QWidget* parent = nullptr);

    static constexpr char16_t kMaskCharacter = u'•';
};

} // namespace dorvalink::shell
