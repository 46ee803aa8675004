// Reading WAV bytes for the completion sound: the forms it plays, and bytes it refuses without reading
// past their end.
#include "platform/wav_sound.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace dorvalink::platform;

namespace {

// Builds WAV files byte by byte in memory and checks what readWavSound makes of them. The helpers
// nest: little-endian numbers make up a format body, chunk puts an id and size before a body, and
// riff wraps the joined chunks in the file header. One table lists files that must yield a format
// and samples, the other lists files that must yield an exact error text. The accepted forms end
// with the sound bundled as a resource.
QByteArray le16(quint16 value)
{
    QByteArray bytes(2, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The id must be four characters, hence the trailing space in "fmt ". A body of odd length gets a
// padding byte that the size field leaves out: "odd" is declared as 3 but takes up 4 bytes after
// the header.
QByteArray chunk(const char* id, const QByteArray& body, std::optional<quint32> declared = std::nullopt)
{
    QByteArray bytes = QByteArray(id, 4) + le32(declared.value_or(body.size())) + body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

// Derives the block size and byte rate from the other values: 2 channels of 16 bits give 4 bytes a
// frame, and at 44100 frames 176400 bytes a second. Passing blockAlign replaces the derived size,
// which lets a case state one that contradicts its samples.
QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits, std::optional<quint16> blockAlign = {})
{
    const quint16 align = blockAlign.value_or(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

// The 22 is the number of bytes that follow it: 2 for the bits, 4 for the next field, 2 for the
// sub-format and 14 for the fixed tail. The real sample type stands in subFormat, since the
// leading tag says only that the form is extensible.
QByteArray extensibleFmtBody(quint16 subFormat, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray body = fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(3) + le16(subFormat);
    return body + QByteArray::fromHex("000000001000800000aa00389b71");
}

QByteArray riff(const QByteArray& chunks)
{
    // The size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}

} // namespace

TEST(WavSound, ReadsIntegerAndFloatSamplesInPlainAndExtensibleForm)
{
    // Two 3-byte samples. Widening puts a zero byte in front of each, the lowest one in
    // little-endian order, so 0x030201 becomes 0x03020100 and keeps its level relative to full
    // scale.
    const QByteArray frames24 = QByteArray::fromHex("010203a1a2a3");
    // In the first case the reader must step over the padding after "odd" to find the format, and
    // of 10 data bytes it keeps 8, two whole frames of 4. In the last case the declared size is
    // far beyond the file, so the samples end where the bytes do.
    const struct {
        const char* name;
        QByteArray bytes;
        QAudioFormat::SampleFormat format;
        int channels;
        int rate;
        QByteArray samples;
    } cases[] = {
        {"16-bit stereo, a list chunk first, an odd frame cut off",
         riff(chunk("LIST", "odd") + chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", "abcdefghij")),
         QAudioFormat::Int16, 2, 44100, "abcdefgh"},
        {"8-bit mono", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", "xyz")), QAudioFormat::UInt8, 1, 8000,
         "xyz"},
        {"24-bit mono widened to 32 bits", riff(chunk("fmt ", fmtBody(1, 1, 48000, 24)) + chunk("data", frames24)),
         QAudioFormat::Int32, 1, 48000, QByteArray::fromHex("00010203" "00a1a2a3")},
        {"32-bit float in the extensible form",
         riff(chunk("fmt ", extensibleFmtBody(3, 1, 22050, 32)) + chunk("data", "12345678")), QAudioFormat::Float, 1,
         22050, "12345678"},
        {"a data chunk that claims more than the file holds",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 16)) + QByteArray("data") + le32(0xFFFFFFF0) + "abcd"),
         QAudioFormat::Int16, 1, 8000, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavReadResult read = readWavSound(c.bytes);
        // Must stop the test on failure, because the lines below dereference the sound.
        ASSERT_TRUE(read.sound) << read.error.toStdString();
        EXPECT_EQ(read.sound->format.sampleFormat(), c.format);
        EXPECT_EQ(read.sound->format.channelCount(), c.channels);
        EXPECT_EQ(read.sound->format.sampleRate(), c.rate);
        EXPECT_EQ(read.sound->samples, c.samples);
    }

    QFile chime(QStringLiteral(":/assets/audio/vessa_dorvalink.wav"));
    ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
    const WavReadResult bundled = readWavSound(chime.readAll());
    ASSERT_TRUE(bundled.sound);
    EXPECT_EQ(bundled.sound->format.sampleFormat(), QAudioFormat::Int16);
    // The size is in bytes, not frames.
    EXPECT_GT(bundled.sound->samples.size(), 44100);
}

TEST(WavSound, RefusesBytesItCannotPlayWithAReason)
{
    const QByteArray fmt16 = chunk("fmt ", fmtBody(1, 1, 8000, 16));
    // Several cases also fix the order of the checks. The 4-bit samples with a block size of 256
    // would fail the block check too, yet the sample format must be the reason given. A chunk size
    // of 0xFFFFFFFF must not wrap the read position round to an earlier byte. "a" is half of a
    // 2-byte frame, so it counts as no data, and two 16-bit channels need 4 bytes where the last
    // case claims 2.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "The sound is not a WAV file"},
        {"another RIFF form", "RIFF" + le32(4) + "AVI ", "The sound is not a WAV file"},
        {"no format", riff(chunk("data", "abcd")), "The WAV data comes before its format"},
        {"a huge chunk before the format", riff(QByteArray("junk") + le32(0xFFFFFFFF) + "ab"),
         "The WAV file has no format chunk"},
        {"a short format", riff(chunk("fmt ", QByteArray(10, '\1')) + chunk("data", "ab")),
         "The WAV format chunk is too short"},
        {"no data", riff(fmt16), "The WAV file has no sound data"},
        {"data shorter than one frame", riff(fmt16 + chunk("data", "a")), "The WAV file has no sound data"},
        {"compressed samples", riff(chunk("fmt ", fmtBody(2, 1, 8000, 4, 256)) + chunk("data", "ab")),
         "The WAV sample format is not supported"},
        {"12-bit samples", riff(chunk("fmt ", fmtBody(1, 1, 8000, 12, 2)) + chunk("data", "ab")),
         "The WAV sample format is not supported"},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 8000, 16)) + chunk("data", "ab")),
         "The WAV channel count or sample rate is out of range"},
        {"a zero sample rate", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", "ab")),
         "The WAV channel count or sample rate is out of range"},
        {"a block size that lies", riff(chunk("fmt ", fmtBody(1, 2, 8000, 16, 2)) + chunk("data", "abcd")),
         "The WAV block size does not match its samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavReadResult read = readWavSound(c.bytes);
        EXPECT_FALSE(read.sound);
        // The whole text is compared, so rewording an error in the reader means changing this
        // table.
        EXPECT_EQ(read.error, QString::fromLatin1(c.error));
    }
}
