#pragma once

#include <QString>
#include <QUrl>

namespace dorvalink::shell {

// One entry of the in-app guide: what the onboarding video dialog shows and which page it opens.
struct HelpVideoEntry {
    QString title;
    QString body;
    QString platform;
    QUrl url;
    QUrl thumbnail;

    friend bool operator==(const HelpVideoEntry&, const HelpVideoEntry&) = default;
};

} // namespace dorvalink::shell
