// Permissions, open replies, save options and the data sources and sink.

#include "engine/pdf_editor.h"
#include "engine/pdf_errors.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>

namespace dorvalink::engine {
namespace {

// Here -4 is all bits set except the lowest two. With every right withheld the value is -3904, and
// printing adds 4 for print and 2048 for highQualityPrint: -3904 + 2052 = -1852.
TEST(PermissionMaskTest, MatchesThePdfPermissionValue)
{
    EXPECT_EQ(permissionMask(PdfPermissions::all()), -4);
    PdfPermissions none{false, false, false, false, false, false, false, false};
    EXPECT_EQ(permissionMask(none), -3904);
    PdfPermissions printing = none;
    printing.print = printing.highQualityPrint = true;
    EXPECT_EQ(permissionMask(printing), -1852);
    // The engine's own form is a different one, with eight flags in the low eight bits. 255 sets
    // them all; bits 7 and 0 alone give the first and the last field.
    EXPECT_EQ(permissionsFromBits(255), PdfPermissions::all());
    EXPECT_EQ(permissionsFromBits(0b1000'0001), (PdfPermissions{true, false, false, false, false, false, false, true}));
}

// Shows which parts of an open reply may be missing and what takes their place, and which ones
// make the whole reply invalid.
TEST(OpenReplyTest, ReadsEncryptionPagesAndRefusesWrongKinds)
{
    EngineDocument encrypted = documentFromOpenReply(
        {{"handleId", EngineValue(1)}, {"isEncrypted", EngineValue(true)}, {"encryptionAlgorithm", EngineValue(4)}}, 5);
    EXPECT_EQ(encrypted.sourceAlgorithm, PdfEncryptionAlgorithm::aes256);
    // The reply names no permissions. For an encrypted document that is read as everything being
    // allowed.
    EXPECT_EQ(encrypted.sourcePermissions, PdfPermissions::all());
    EXPECT_EQ(encrypted.channelId, 5);

    EngineDocument plain = documentFromOpenReply(
        {{"handleId", EngineValue(1)}, {"isEncrypted", EngineValue(false)}, {"encryptionAlgorithm", EngineValue(3)},
         {"pageCount", EngineValue(2)},
         {"pages", EngineValue(std::vector<EngineMap>{{{"index", EngineValue(0)}, {"width", EngineValue(10)},
                                                       {"height", EngineValue(20.5)}}})}},
        std::nullopt);
    // The algorithm code is read even though isEncrypted is false, while the permissions stay
    // empty in that case.
    EXPECT_EQ(plain.sourceAlgorithm, PdfEncryptionAlgorithm::aes128);
    EXPECT_FALSE(plain.sourcePermissions.has_value());
    EXPECT_EQ(plain.pageCount, 2);
    ASSERT_EQ(plain.pages.size(), 1);
    // The page came without a rotation, so it is 0. Its width was an integer and its height a
    // fraction, and both kinds of number are accepted.
    EXPECT_EQ(plain.pages[0].rotation, 0);
    EXPECT_EQ(plain.pages[0].height, 20.5);

    // A missing handleId is refused, since the document could not be addressed without it. An
    // optional entry such as title may be absent, but not of the wrong type.
    EXPECT_THROW(documentFromOpenReply({{"pageCount", EngineValue(1)}}, std::nullopt), TypeError);
    EXPECT_THROW(documentFromOpenReply({{"handleId", EngineValue(1)}, {"title", EngineValue(3)}}, std::nullopt), TypeError);
}

// The source's algorithm and password become an EncryptWith in the returned options. The one known
// password serves as user and owner password, and missing permissions count as all().
TEST(ApplySourceEncryptionTest, CarriesTheSourceProtectionUnlessTheInternalSwitchSaysNot)
{
    PdfEditor editor;
    editor.sourceAlgorithm = PdfEncryptionAlgorithm::aes128;
    editor.password = QStringLiteral("secret");
    EditorSaveOptions options;
    options.compress = true;
    const EditorSaveOptions carried = applySourceEncryption(editor, options);
    const auto* with = std::get_if<EncryptWith>(&carried.encryption);
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->algorithm, PdfEncryptionAlgorithm::aes128);
    EXPECT_EQ(with->userPassword, QStringLiteral("secret"));
    EXPECT_EQ(with->ownerPassword, QStringLiteral("secret"));
    EXPECT_EQ(with->permissions, PdfPermissions::all());
    // Only the encryption is replaced, so the other choices of the caller must survive.
    EXPECT_TRUE(carried.compress);

    options.withoutSourceEncryption = true;
    EXPECT_TRUE(std::holds_alternative<EncryptionNone>(applySourceEncryption(editor, options).encryption));
    // A default editor has no source algorithm, so there is nothing to carry over even with the
    // switch off.
    EXPECT_TRUE(std::holds_alternative<EncryptionNone>(applySourceEncryption(PdfEditor{}, EditorSaveOptions{}).encryption));
}

TEST(PasswordErrorTest, MapsOnlyEnginePasswordMessages)
{
    // mapEnginePasswordError reports by throwing. A normal return means that it did not recognise
    // the error, which gives "unchanged".
    auto mapped = [](std::exception_ptr error) -> QString {
        try {
            mapEnginePasswordError(error);
        } catch (const PdfPasswordRequiredException&) {
            return QStringLiteral("required");
        } catch (const PdfWrongPasswordException&) {
            return QStringLiteral("wrong");
        }
        return QStringLiteral("unchanged");
    };
    // The match ignores upper and lower case and finds the words inside a longer message.
    EXPECT_EQ(mapped(std::make_exception_ptr(PdfEngineException(QStringLiteral("PASSWORD REQUIRED here")))), "required");
    EXPECT_EQ(mapped(std::make_exception_ptr(PdfEngineException(QStringLiteral("wrong password")))), "wrong");
    EXPECT_EQ(mapped(std::make_exception_ptr(PdfEngineException(QStringLiteral("damaged PDF")))), "unchanged");
    // The same words in another type of exception are not mapped: the type has to be
    // PdfEngineException as well.
    EXPECT_EQ(mapped(std::make_exception_ptr(StateError(QStringLiteral("wrong password")))), "unchanged");
}

// The requested range is cut to the bytes that exist. Offset 8 with count 10 gives only bytes 8
// and 9, and offset -1 with count 3 covers positions -1, 0 and 1, of which "01" exists.
TEST(DataSourceTest, BytesSourceAnswersOnlyWhatExists)
{
    BytesDataSource source(QByteArray("0123456789"));
    auto read = [&](std::int64_t offset, std::int64_t count) { return test::runTask(source.readAt(offset, count)); };
    EXPECT_EQ(read(2, 3), QByteArray("234"));
    EXPECT_EQ(read(8, 10), QByteArray("89"));
    EXPECT_EQ(read(20, 4), QByteArray());
    EXPECT_EQ(read(-1, 3), QByteArray("01"));
    EXPECT_EQ(read(-5, 3), QByteArray());
}

TEST(DataSourceTest, FileSourceReadsTheFileItOpenedOffTheCallersThread)
{
    test::TempDir dir;
    const QString path = dir.writeFile("source.pdf", QByteArray("0123456789"));
    FileDataSource source(path);

    // A file put in its place later (a save that replaces it) does not mix into the reads.
    dir.writeFile("replacement.pdf", QByteArray("abcdefghijklmnop"));
    // The rename puts the new file under the old name, but the source keeps reading the file it
    // had opened. ::rename is used because QFile::rename does not overwrite an existing file.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("replacement.pdf")).constData(), QFile::encodeName(path).constData()), 0);
    QCoro::Task<QByteArray> reading = source.readAt(2, 30);
    EXPECT_FALSE(reading.isReady()) << "the read runs on a worker, not on the caller's thread";
    EXPECT_EQ(test::runTask(std::move(reading)), QByteArray("23456789"));
    // Still the length of the opened file; the replacement has 16 bytes.
    EXPECT_EQ(source.length(), 10);

    EXPECT_THROW(FileDataSource(dir.filePath("missing.pdf")), FileSystemError);
    EXPECT_THROW(FileDataSource(dir.path()), FileSystemError);
    // Unlike the bytes source, which cuts a negative offset to what exists, the file source
    // refuses it.
    EXPECT_THROW(test::runTask(source.readAt(-1, 3)), ArgumentError);
}

// Exactly 6 bytes fit a limit of 6. In the second sink 4 + 3 = 7 goes over, yet that write and the
// next one complete, and only taking the bytes throws.
TEST(DataSinkTest, HandsOverUpToTheLimitAndFailsOnlyWhenTaken)
{
    BoundedBytesSink exact(6);
    test::runTask(exact.write("abc"));
    test::runTask(exact.write("def"));
    EXPECT_EQ(exact.takeSinkBytes(), QByteArray("abcdef"));
    // Taking the bytes empties the sink, so a second call returns nothing.
    EXPECT_EQ(exact.takeSinkBytes(), QByteArray());

    BoundedBytesSink over(6);
    test::runTask(over.write("abcd"));
    test::runTask(over.write("efg"));
    test::runTask(over.write("h"));
    try {
        over.takeSinkBytes();
        FAIL() << "expected a limit";
    } catch (const PdfLimitException& limit) {
        EXPECT_EQ(limit.reason(), PdfLimitReason::unknown);
    }
    EXPECT_EQ(BoundedBytesSink().total(), 0);
}

} // namespace
} // namespace dorvalink::engine
