/*
 * Changes a library entry's watermark text and converts entries to and from JSON. Writing and
 * reading mirror each other: a flag left out on writing reads back as false, and an empty address
 * is written but may be missing on reading.
 */
#include "data/watermark_contact.h"

#include "data/json_fields.h"

namespace dorvalink::data {

WatermarkContact withWatermarkText(const WatermarkContact& contact, const QString& text)
{
    WatermarkContact changed = contact;
    changed.watermarkText = text;
    // The flags are tested on the original entry and remain set in the copy, so the next text edit
    // carries over again.
    if (contact.nameUsesWatermark)
        changed.name = text;
    if (contact.greetingUsesWatermark)
        changed.emailGreeting = text;
    return changed;
}


namespace {

// A missing member, the number 1 or the text "true" all count as false here instead of raising an
// error.
bool isLiteralTrue(const Json& json, const char* key)
{
    const Json* member = jsonMember(json, key);
    return member != nullptr && member->is_boolean() && member->get<bool>();
}

} // namespace

Json watermarkContactToJson(const WatermarkContact& contact)
{
    Json json = Json::object();
    json["id"] = jsonString(contact.id);
    json["name"] = jsonString(contact.name);
    json["watermarkText"] = jsonString(contact.watermarkText);
    json["emailGreeting"] = jsonString(contact.emailGreeting);
    json["emailAddress"] = jsonString(contact.emailAddress);
    if (contact.nameUsesWatermark)
        json["nameUsesWatermark"] = true;
    if (contact.greetingUsesWatermark)
        json["greetingUsesWatermark"] = true;
    return json;
}

WatermarkContact watermarkContactFromJson(const Json& json)
{
    requireObject(json, "Contact");
    WatermarkContact contact;
    contact.id = requireText(json, "id");
    contact.name = requireText(json, "name");
    contact.watermarkText = requireText(json, "watermarkText");
    contact.emailGreeting = requireText(json, "emailGreeting");
    // Unlike the four texts above, the address may be absent and then becomes the empty string.
    contact.emailAddress = optionalText(json, "emailAddress").value_or(QString());
    contact.nameUsesWatermark = isLiteralTrue(json, "nameUsesWatermark");
    contact.greetingUsesWatermark = isLiteralTrue(json, "greetingUsesWatermark");
    return contact;
}

} // namespace dorvalink::data
