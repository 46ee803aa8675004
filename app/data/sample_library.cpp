#include "data/sample_library.h"

#include "data/sample_recipient_names.h"

namespace dorvalink::data {

namespace {

QString sampleGroupName(const QString& tag)
{
    if (tag == u"en")
        return QStringLiteral("Sample recipients");
    if (tag == u"zh-Hans")
        return QStringLiteral("示例收件人");
    if (tag == u"zh-Hant")
        return QStringLiteral("範例收件人");
    if (tag == u"ja")
        return QStringLiteral("サンプル受信者");
    return QStringLiteral("샘플 수신자");
}

} // namespace

ContactLibrary buildSampleLibrary(const QString& languageTag)
{
    QList<WatermarkContact> contacts;
    QStringList ids;
    const QStringList names = sampleRecipientNames(languageTag);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString id = QString::fromUtf16(kSampleContactIdPrefix) + QString::number(i);
        contacts.append(WatermarkContact{id, names[i], names[i], names[i], QString(), true, true});
        ids.append(id);
    }
    const ContactGroup group(QString::fromUtf16(kSampleGroupId), sampleGroupName(languageTag), false, ids);
    return ContactLibrary(std::move(contacts), {group});
}

} // namespace dorvalink::data
