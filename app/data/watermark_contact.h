#pragma once

#include "common/json.h"

#include <QString>

namespace dorvalink::data {

// One entry of the watermark library.
struct WatermarkContact {
    QString id;
    QString name;
    QString watermarkText;
    QString emailGreeting;
    QString emailAddress; // "" when there is none
    bool nameUsesWatermark = false;     // the name follows the watermark text as it is edited
    bool greetingUsesWatermark = false; // the greeting follows the watermark text as it is edited

    friend bool operator==(const WatermarkContact&, const WatermarkContact&) = default;
};

// The entry with another watermark text: the name and the greeting follow it when their flags are set; the
// id, the e-mail address and the flags stay.
WatermarkContact withWatermarkText(const WatermarkContact& contact, const QString& text);

// The flags are written only when true.
Json watermarkContactToJson(const WatermarkContact& contact);
// Texts are kept as stored (nothing is trimmed); a flag is set only by the JSON literal true.
WatermarkContact watermarkContactFromJson(const Json& json);

} // namespace dorvalink::data
