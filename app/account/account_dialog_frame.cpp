/*
 * Builds the bold, word-wrapped title label of size 18, owned by the parent that is passed in.
 */
#include "account/account_dialog_frame.h"

#include "shell/kit/text_size.h"

#include <QLabel>

namespace dorvalink::account {

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setWordWrap(true);
    shell::setTextSize(title, 18, QFont::Bold);
    return title;
}

} // namespace dorvalink::account
