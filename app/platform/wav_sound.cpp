/*
 * Turns the bytes of a WAV file into PCM samples with a matching QAudioFormat. The reader walks
 * the chunks behind the 12-byte header, keeps the format and the first data chunk, and checks the
 * format before it trims the samples to whole frames and widens 24-bit ones. Bad input ends in
 * failure(), with an error text and no sound.
 */
#include "platform/wav_sound.h"

#include <QtEndian>

namespace dorvalink::platform {

namespace {

constexpr quint16 kPcmFormat = 1;
constexpr quint16 kFloatFormat = 3;
constexpr quint16 kExtensibleFormat = 0xFFFE;
constexpr qsizetype kFmtSize = 16;
constexpr qsizetype kExtensibleFmtSize = 40;
constexpr qsizetype kSubFormatOffset = 24;
constexpr int kMaxChannels = 8;
constexpr quint32 kMaxSampleRate = 384000;

struct WavFormat {
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
};

quint16 u16At(const char* data)
{
    return qFromLittleEndian<quint16>(data);
}

quint32 u32At(const char* data)
{
    return qFromLittleEndian<quint32>(data);
}

WavReadResult failure(const QString& error)
{
    return {std::nullopt, error};
}

// The caller makes sure that the body holds at least kFmtSize bytes. An extensible chunk too short
// for its sub-format keeps the extensible tag, which sampleFormatOf() then refuses.
WavFormat readFormat(const char* body, qsizetype size)
{
    WavFormat format;
    format.tag = u16At(body);
    format.channels = u16At(body + 2);
    format.sampleRate = u32At(body + 4);
    format.blockAlign = u16At(body + 12);
    format.bitsPerSample = u16At(body + 14);
    if (format.tag == kExtensibleFormat && size >= kExtensibleFmtSize)
        format.tag = u16At(body + kSubFormatOffset); // the sub-format GUID starts with the plain format tag
    return format;
}

std::optional<QAudioFormat::SampleFormat> sampleFormatOf(const WavFormat& format)
{
    if (format.tag == kFloatFormat)
        return format.bitsPerSample == 32 ? std::optional(QAudioFormat::Float) : std::nullopt;
    if (format.tag != kPcmFormat)
        return std::nullopt;
    switch (format.bitsPerSample) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    // 24-bit samples count as Int32 because readWavSound() widens them before it returns them.
    case 24:
    case 32:
        return QAudioFormat::Int32;
    default:
        return std::nullopt;
    }
}

// Little-endian 24-bit samples into the high bytes of 32-bit ones.
QByteArray widen24To32(const QByteArray& samples)
{
    const qsizetype count = samples.size() / 3;
    QByteArray wide(count * 4, Qt::Uninitialized);
    const char* from = samples.constData();
    char* to = wide.data();
    for (qsizetype i = 0; i < count; ++i) {
        // The source bytes move up by one, so the sign bit lands in the top bit: FF FF FF (-1)
        // becomes 00 FF FF FF (-256). All four bytes must be written, since the array starts
        // uninitialized.
        to[4 * i] = 0;
        to[4 * i + 1] = from[3 * i];
        to[4 * i + 2] = from[3 * i + 1];
        to[4 * i + 3] = from[3 * i + 2];
    }
    return wide;
}

} // namespace

WavReadResult readWavSound(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || bytes.first(4) != "RIFF" || bytes.sliced(8, 4) != "WAVE")
        return failure(QStringLiteral("The sound is not a WAV file"));

    std::optional<WavFormat> format;
    QByteArray samples;
    bool haveSamples = false;
    qsizetype offset = 12;
    // A chunk header takes 8 bytes. The padding of an odd last chunk can put the offset one past
    // the end; the signed difference is then -1 and the loop stops.
    while (!haveSamples && size - offset >= 8) {
        const QByteArray id = bytes.sliced(offset, 4);
        const quint32 declared = u32At(data + offset + 4);
        offset += 8;
        const qsizetype available = size - offset;
        // Compared as unsigned 64-bit values, then cut to what is there: 1000 declared bytes with
        // 600 left give 600, so the sliced() below stays in range.
        const qsizetype bodySize = declared > quint64(available) ? available : qsizetype(declared);
        if (id == "fmt ") {
            if (bodySize < kFmtSize)
                return failure(QStringLiteral("The WAV format chunk is too short"));
            format = readFormat(data + offset, bodySize);
        } else if (id == "data") {
            if (!format)
                return failure(QStringLiteral("The WAV data comes before its format"));
            samples = bytes.sliced(offset, bodySize);
            haveSamples = true;
        }
        // Chunks are padded to an even length.
        offset += bodySize + (bodySize & 1);
    }
    if (!format)
        return failure(QStringLiteral("The WAV file has no format chunk"));
    if (!haveSamples)
        return failure(QStringLiteral("The WAV file has no sound data"));

    const std::optional<QAudioFormat::SampleFormat> sampleFormat = sampleFormatOf(*format);
    if (!sampleFormat)
        return failure(QStringLiteral("The WAV sample format is not supported"));
    if (format->channels < 1 || format->channels > kMaxChannels || format->sampleRate < 1
        || format->sampleRate > kMaxSampleRate)
        return failure(QStringLiteral("The WAV channel count or sample rate is out of range"));
    // Stereo at 24 bits needs 2 * (24 / 8) = 6. Channels and bits are known to be nonzero here, so
    // a match also rules out a zero divisor below.
    if (format->blockAlign != format->channels * (format->bitsPerSample / 8))
        return failure(QStringLiteral("The WAV block size does not match its samples"));

    // A cut-off chunk can end inside a frame: 10 bytes with a block size of 4 keep 8. This comes
    // before the widening because the block size counts source bytes.
    samples.truncate(samples.size() - samples.size() % format->blockAlign);
    if (samples.isEmpty())
        return failure(QStringLiteral("The WAV file has no sound data"));
    if (format->bitsPerSample == 24)
        samples = widen24To32(samples);

    PcmSound sound;
    sound.format.setSampleFormat(*sampleFormat);
    sound.format.setChannelCount(format->channels);
    sound.format.setSampleRate(static_cast<int>(format->sampleRate));
    sound.samples = std::move(samples);
    return {std::move(sound), {}};
}

} // namespace dorvalink::platform
