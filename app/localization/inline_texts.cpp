/*
 * Keeps a small set of UI texts directly in code, with one wording per language, and picks among
 * them by language tag. Help labels and the onboarding entry take the tag as an argument, while
 * the bulk-add and preview texts read the one stored in their InlineTexts object. That tag is set
 * from the installed locale controller. The two groups differ in what an unknown tag gets: English
 * for the first, Korean for the second.
 */
#include "localization/inline_texts.h"

#include "common/site_url.h"
#include "common/video_hosts.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

#include <QUrlQuery>

namespace dorvalink::shell {

namespace {

// The tutorial's preview image on the video service's image host.
const QString kTutorialThumbnailPath = QStringLiteral("/vi/dVx7Lk2Qm8c/hqdefault.jpg");
const QString kVideoPlatform = QStringLiteral("YouTube");

// One text per language. `fallback` is the text of every tag outside the five.
struct LanguageTexts {
    // The tables below are filled by position, so this order is binding: Korean, English,
    // Simplified Chinese, Traditional Chinese, Japanese. Two swapped texts would still compile and
    // show up under the wrong language.
    const char16_t* ko;
    const char16_t* en;
    const char16_t* zhHans;
    const char16_t* zhHant;
    const char16_t* ja;
};

// Tags are compared exactly, including case and hyphen: "en-US" or "zh_Hant" matches nothing and
// gets the fallback. Callers need to pass the normalised short form.
QString pick(const LanguageTexts& texts, const QString& tag, const char16_t* fallback)
{
    if (tag == u"ko")
        return QString::fromUtf16(texts.ko);
    if (tag == u"en")
        return QString::fromUtf16(texts.en);
    if (tag == u"zh-Hans")
        return QString::fromUtf16(texts.zhHans);
    if (tag == u"zh-Hant")
        return QString::fromUtf16(texts.zhHant);
    if (tag == u"ja")
        return QString::fromUtf16(texts.ja);
    return QString::fromUtf16(fallback);
}

// Help labels and the onboarding entry fall back to English.
QString englishDefault(const LanguageTexts& texts, const QString& tag)
{
    return pick(texts, tag, texts.en);
}

// The bulk-add and preview texts fall back to Korean.
QString koreanDefault(const LanguageTexts& texts, const QString& tag)
{
    return pick(texts, tag, texts.ko);
}

// The position of a count is its placeholder number, so {3, 2} turns "{p0} repeated lines · {p1}
// already in task" into "3 repeated lines · 2 already in task". Replacing one after another works
// because the inserted values are plain numbers and cannot form a new placeholder. Text arguments
// would need a single pass instead.
QString withCounts(QString text, std::initializer_list<int> counts)
{
    int index = 0;
    for (int count : counts)
        text.replace(QStringLiteral("{p%1}").arg(index++), QString::number(count));
    return text;
}

} // namespace

QString helpVideoLabel(const QString& tag, const QString& key)
{
    static constexpr LanguageTexts watch{u"영상 보기", u"Watch video", u"观看视频", u"觀看影片", u"動画を見る"};
    static constexpr LanguageTexts close{u"닫기", u"Close", u"关闭", u"關閉", u"閉じる"};
    static constexpr LanguageTexts help{u"도움말 · 튜토리얼", u"Help · Tutorial", u"帮助 · 教程", u"說明 · 教學",
                                        u"ヘルプ · チュートリアル"};
    if (key == u"watch")
        return englishDefault(watch, tag);
    if (key == u"close")
        return englishDefault(close, tag);
    if (key == u"help")
        return englishDefault(help, tag);
    // An unknown key gives the English help label whatever the tag is, so even "ko" reads "Help ·
    // Tutorial" here.
    return QString::fromUtf16(help.en);
}

QString tooltipToggleLabel(const QString& tag)
{
    static constexpr LanguageTexts label{u"툴팁 표시", u"Show tooltips", u"显示工具提示", u"顯示工具提示",
                                         u"ツールチップを表示"};
    return englishDefault(label, tag);
}

// Each language is named in its own script, whatever the current UI language is.
QString languageDisplayName(const QString& tag)
{
    static constexpr LanguageTexts names{u"한국어", u"English", u"简体中文", u"繁體中文", u"日本語"};
    // Must come before the pick: a tag missing from the supported list is shown as it is, whereas
    // the fallback below would label it "English".
    if (!supportedUiLanguageTags().contains(tag))
        return tag;
    return pick(names, tag, names.en);
}

HelpVideoEntry defaultOnboardingEntry(const QString& tag)
{
    static constexpr LanguageTexts title{u"dorvalink 시작하기", u"Get started with dorvalink", u"开始使用 dorvalink",
                                         u"開始使用 dorvalink", u"dorvalink をはじめる"};
    static constexpr LanguageTexts body{
        u"짧은 영상으로 PDF에 워터마크를 넣는 방법을 확인하세요. 도움말에서 언제든 다시 볼 수 있습니다.",
        u"Watch a short guide to adding watermarks to PDFs. Open it again anytime from Help.",
        u"观看短视频，了解如何为 PDF 添加水印。您可以随时从帮助中再次打开。",
        u"觀看短影片，了解如何為 PDF 加入浮水印。您可以隨時從說明中再次開啟。",
        u"短い動画で PDF に透かしを入れる方法をご覧ください。ヘルプからいつでも開けます。"};

    QUrlQuery query;
    // The page gets a supported tag or "en", in line with the English fallback of the title and
    // body. An unsupported tag is thus not passed on to the site.
    query.addQueryItem(QStringLiteral("lang"),
                       supportedUiLanguageTags().contains(tag) ? tag : QStringLiteral("en"));
    const QUrl page = siteUrl(QStringLiteral("/tutorial"), query);

    // Put together from parts because the host comes from a function. The path has to begin with
    // "/", since a QUrl with a host and a relative path is invalid.
    QUrl thumbnail;
    thumbnail.setScheme(QStringLiteral("https"));
    thumbnail.setHost(videoImageHost());
    thumbnail.setPath(kTutorialThumbnailPath);
    return HelpVideoEntry{englishDefault(title, tag), englishDefault(body, tag), kVideoPlatform, page, thumbnail};
}

// Like the members below, this reads the tag on each call, so a changed tag shows the next time
// the text is requested; strings already handed out stay as they were.
QString InlineTexts::addMultipleWatermarksLabel() const
{
    static constexpr LanguageTexts texts{u"여러 문구 추가", u"Add multiple watermarks", u"添加多条水印",
                                         u"加入多條浮水印", u"複数の文言を追加"};
    return koreanDefault(texts, m_tag);
}

QString InlineTexts::updatingPreviewsLabel() const
{
    static constexpr LanguageTexts texts{u"미리보기 갱신 중", u"Updating previews", u"正在更新预览",
                                         u"正在更新預覽", u"プレビュー更新中"};
    return koreanDefault(texts, m_tag);
}

QString InlineTexts::bulkAddCancelLabel() const
{
    // Both Chinese wordings are the same here, but each still needs its entry because the table is
    // filled by position.
    static constexpr LanguageTexts texts{u"취소", u"Cancel", u"取消", u"取消", u"キャンセル"};
    return koreanDefault(texts, m_tag);
}

QString InlineTexts::bulkAddLengthLimitText() const
{
    // The limit is written into all five wordings and not filled in from a value, so a different
    // limit means editing each of them.
    static constexpr LanguageTexts texts{u"문구당 10,000자 이하로 입력해주세요.",
                                         u"Use at most 10,000 characters per watermark.",
                                         u"每条水印最多10,000字。", u"每條浮水印最多10,000字。",
                                         u"各文言は10,000文字以内にしてください。"};
    return koreanDefault(texts, m_tag);
}

QString InlineTexts::bulkAddPreviewTitle() const
{
    static constexpr LanguageTexts texts{u"추가될 문구", u"Watermarks to add", u"将添加的水印",
                                         u"將加入的浮水印", u"追加する文言"};
    return koreanDefault(texts, m_tag);
}

QString InlineTexts::bulkAddInputLabel() const
{
    static constexpr LanguageTexts texts{u"문구 입력 · Enter는 줄바꿈", u"Watermarks · Enter adds a line",
                                         u"输入水印 · Enter 换行", u"輸入浮水印 · Enter 換行",
                                         u"文言入力 · Enterで改行"};
    return koreanDefault(texts, m_tag);
}

QString InlineTexts::bulkAddHelpText() const
{
    static constexpr LanguageTexts texts{
        u"한 줄에 워터마크 문구 하나씩 입력하세요. 여러 줄로 된 한 문구는 추가 후 개별 편집에서 작성할 수 있습니다.",
        u"Enter one watermark per line. To make a multiline watermark, edit it individually after adding.",
        u"每行输入一条水印。添加后可单独编辑多行水印。", u"每行輸入一條浮水印。加入後可單獨編輯多行浮水印。",
        u"1行に1つの文言を入力してください。複数行の文言は追加後に個別編集できます。"};
    return koreanDefault(texts, m_tag);
}

// There is no separate singular: a count of 1 gives "Add 1" and a count of 3 gives "Add 3".
QString InlineTexts::bulkAddCountLabel(int count) const
{
    static constexpr LanguageTexts texts{u"{p0}개 추가", u"Add {p0}", u"添加 {p0} 条", u"加入 {p0} 條",
                                         u"{p0}件追加"};
    return withCounts(koreanDefault(texts, m_tag), {count});
}

// Both counts are always part of the text, zero included: (2, 0) reads "Excluded: 2 repeated lines
// · 0 already in task". The order of the list ties repeated lines to "{p0}" and texts already in
// the task to "{p1}".
QString InlineTexts::bulkAddExcludedText(int repeatedLines, int alreadyInTask) const
{
    static constexpr LanguageTexts texts{u"입력 중복 {p0}개 · 작업에 이미 있음 {p1}개 제외",
                                         u"Excluded: {p0} repeated lines · {p1} already in task",
                                         u"已排除：重复 {p0} 条 · 任务中已有 {p1} 条",
                                         u"已排除：重複 {p0} 條 · 工作中已有 {p1} 條",
                                         u"除外：重複 {p0}件 · 作業に追加済み {p1}件"};
    return withCounts(koreanDefault(texts, m_tag), {repeatedLines, alreadyInTask});
}

// Stores the tag as it is now and does not follow the controller, so it has to be called again
// after a language change. Without a controller the texts are Korean, the same language
// appLocalizationsOf falls back to.
void initInlineTexts(InlineTexts& texts)
{
    const LocaleController* controller = localeControllerOf();
    texts.setTag(controller ? localeTag(controller->locale()) : QStringLiteral("ko"));
}

} // namespace dorvalink::shell
