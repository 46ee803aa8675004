/*
 * Walks a workspace bundle part by part and throws at the first rule it breaks; a normal return is
 * the sole sign of success, and nothing in the bundle is changed. validateWorkspaceBundle drives
 * the helpers and hands the set of contact ids to those that resolve references. Their order
 * matters: the counts are bounded before any list is walked, and the group references are resolved
 * before the cycle walk, which follows them without checking again.
 */
#include "backup/bundle_validation.h"

#include "backup/workspace_bundles.h"
#include "common/errors.h"
#include "common/text.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace dorvalink::backup {

using data::ContactGroup;
using data::ContactLibrary;
using data::WatermarkContact;
using data::WatermarkPreset;
using data::WorkspaceBundle;

namespace {

constexpr qsizetype kMaxIdLength = 200;
constexpr qsizetype kMaxNameLength = 500;
constexpr qsizetype kMaxWatermarkLength = 10'000;
constexpr qsizetype kMaxEmailFieldLength = 1'000;
constexpr qsizetype kMaxPresetNameLength = 40;

[[noreturn]] void refuse(const char* message) { throw FormatError(QString::fromUtf8(message)); }

// "<field> 값이 잘못되었습니다." / "<field> 값이 너무 깁니다.": the field's name is translated in its place.
[[noreturn]] void refuseInvalid(const char* field)
{
    throw FormatError(QString::fromUtf8(field) + QStringLiteral(" 값이 잘못되었습니다."));
}

[[noreturn]] void refuseTooLong(const char* field)
{
    throw FormatError(QString::fromUtf8(field) + QStringLiteral(" 값이 너무 깁니다."));
}

// Text of nothing but whitespace counts as blank, yet the length is taken with its surrounding
// spaces. The limit itself is allowed: with 200, an id of 200 code points passes and one of 201 is
// refused.
bool blankOrLonger(const QString& text, qsizetype limit)
{
    return trimText(text).isEmpty() || codePointLength(text) > limit;
}

void checkContacts(const QList<WatermarkContact>& contacts)
{
    QSet<QString> seen;
    seen.reserve(contacts.size());
    for (const WatermarkContact& contact : contacts) {
        if (blankOrLonger(contact.id, kMaxIdLength))
            refuseInvalid("연락처 ID");
        // A name that doubles as the watermark gets the watermark's limit, so 600 code points pass
        // with nameUsesWatermark set and fail without it, where 500 is the most.
        if (blankOrLonger(contact.name, contact.nameUsesWatermark ? kMaxWatermarkLength : kMaxNameLength))
            refuseInvalid("연락처 이름");
        // From here on only the length is checked, so an empty watermark text, greeting or address
        // is accepted.
        if (codePointLength(contact.watermarkText) > kMaxWatermarkLength)
            refuseTooLong("워터마크 문구");
        if (codePointLength(contact.emailGreeting)
            > (contact.greetingUsesWatermark ? kMaxWatermarkLength : kMaxEmailFieldLength))
            refuseTooLong("이메일 호칭");
        if (codePointLength(contact.emailAddress) > kMaxEmailFieldLength)
            refuseTooLong("이메일 주소");
        if (seen.contains(contact.id))
            refuse("중복된 연락처 ID가 있습니다.");
        seen.insert(contact.id);
    }
}

void checkGroups(const ContactLibrary& library, const QSet<QString>& contactIds)
{
    for (const QString& key : library.groups.ids()) {
        // The key comes from ids() of the same collection, so find has an entry to give and is
        // dereferenced without a test.
        const ContactGroup& group = *library.groups.find(key);
        if (blankOrLonger(group.id, kMaxIdLength))
            refuseInvalid("그룹 ID");
        if (blankOrLonger(group.name, kMaxNameLength))
            refuseInvalid("그룹 이름");
        for (const QString& member : group.contacts.values()) {
            if (!contactIds.contains(member))
                refuse("그룹 관계가 손상되었습니다.");
        }
        // A group listed as its own child is refused here as a damaged relation, before the cycle
        // walk could report it as a cycle.
        for (const QString& child : group.children.values()) {
            if (child == key || !library.groups.contains(child))
                refuse("그룹 관계가 손상되었습니다.");
        }
    }
}

// Depth-first from every group in key order: reaching a group on the current path is a cycle; a group
// finished earlier ends its branch.
void visitGroupForCycles(const ContactLibrary& library)
{
    // A group with no mark has not been reached yet. With A to B to C to A, all three are onPath
    // when C's child A comes up, which is refused. With A to B and C, both leading to D, D is done
    // by the time C reaches it, so it is skipped and not taken for a cycle.
    enum class Mark : char { onPath, done };
    QHash<QString, Mark> marks;
    marks.reserve(library.groups.size());
    struct Frame {
        const ContactGroup* group;
        qsizetype nextChild;
    };
    std::vector<Frame> path;
    for (const QString& start : library.groups.ids()) {
        if (marks.contains(start))
            continue;
        marks.insert(start, Mark::onPath);
        path.push_back({library.groups.find(start), 0});
        while (!path.empty()) {
            // This reference points into the vector and may dangle after a push_back, so nothing
            // reads it once the child's frame is pushed.
            Frame& frame = path.back();
            const QStringList& children = frame.group->children.values();
            if (frame.nextChild == children.size()) {
                marks[frame.group->id] = Mark::done;
                path.pop_back();
                continue;
            }
            // The index advances before the descent, so when the child's frame is popped this
            // group goes on with its next child.
            const QString& child = children[frame.nextChild++];
            const auto mark = marks.constFind(child);
            if (mark != marks.constEnd()) {
                if (*mark == Mark::onPath)
                    refuse("그룹 순환 관계가 있습니다.");
                continue;
            }
            marks.insert(child, Mark::onPath);
            // find gives a group for each child because checkGroups has already refused children
            // that are not in the library.
            path.push_back({library.groups.find(child), 0});
        }
    }
}

// A sound task that is merely too long is told as such; a repeated or unknown id is damage whatever the length.
void checkTask(const QStringList& task, const QSet<QString>& contactIds)
{
    QSet<QString> seen;
    for (const QString& id : task) {
        // As each id must be a new one and a known contact, the loop ends after at most one id
        // more than there are contacts, however long the list is.
        if (seen.contains(id) || !contactIds.contains(id))
            refuse("현재 작업 수신자 목록이 손상되었습니다.");
        seen.insert(id);
    }
    static_assert(kMaxBundleTaskIds == 20, "the message below names the limit");
    if (task.size() > kMaxBundleTaskIds)
        refuse("현재 작업 수신자가 20개를 넘습니다. 전체 백업에는 20개까지만 담을 수 있습니다.");
}

// The settings must read back through the settings reader, which holds the ranges.
void checkSettings(const data::WatermarkSettings& settings)
{
    // The parsed result is dropped: the round trip is made for the exception the reader throws on
    // values it does not accept.
    static_cast<void>(data::watermarkSettingsFromJson(data::watermarkSettingsToJson(settingsWithoutFontPath(settings))));
}

void checkPresets(const QList<WatermarkPreset>& presets)
{
    QSet<QString> ids;
    QSet<QString> lowerNames;
    for (const WatermarkPreset& preset : presets) {
        if (blankOrLonger(preset.id, kMaxIdLength))
            refuseInvalid("프리셋 ID");
        if (blankOrLonger(preset.name, kMaxPresetNameLength))
            refuseInvalid("프리셋 이름");
        // Names are compared in lower case, so "Draft" and "draft" collide, while ids are compared
        // exactly.
        const QString lowerName = preset.name.toLower();
        if (ids.contains(preset.id) || lowerNames.contains(lowerName))
            refuse("중복된 프리셋이 있습니다.");
        ids.insert(preset.id);
        lowerNames.insert(lowerName);
        checkSettings(preset.settings);
    }
}

} // namespace

void validateWorkspaceBundle(const WorkspaceBundle& bundle)
{
    const ContactLibrary& library = bundle.library;
    if (library.contacts.size() > kMaxBundleContacts || library.groups.size() > kMaxBundleGroups
        || bundle.presets.size() > kMaxBundlePresets)
        refuse("백업 항목 수가 허용 범위를 넘습니다.");
    checkContacts(library.contacts);
    // Built after checkContacts, so it holds one id per contact, none blank or repeated.
    QSet<QString> contactIds;
    contactIds.reserve(library.contacts.size());
    for (const WatermarkContact& contact : library.contacts)
        contactIds.insert(contact.id);
    checkGroups(library, contactIds);
    visitGroupForCycles(library);
    checkTask(bundle.taskRecipientIds, contactIds);
    checkPresets(bundle.presets);
    if (bundle.lastSettings)
        checkSettings(*bundle.lastSettings);
    // A share may carry neither task recipients nor last settings. This comes last, so a share
    // whose task list is also damaged is refused with the task's message.
    if (bundle.kind == data::WorkspaceBackupKind::share && (!bundle.taskRecipientIds.isEmpty() || bundle.lastSettings))
        refuse("동료 공유 파일에 전체 이전용 데이터가 포함되었습니다.");
}

} // namespace dorvalink::backup
