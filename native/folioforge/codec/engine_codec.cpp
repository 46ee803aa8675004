/*
 * Writes and reads the engine's little-endian binary messages, and patches the handle inside an
 * encoded message without decoding it. Encoding runs through putEntries, which hands each value to
 * encodeEngineValue; nested maps go back through encodeEngineMap and are stored as length-prefixed
 * blobs. Decoding puts a Reader over the caller's bytes, which readEntries and readValue advance
 * field by field, throwing when a field is cut short. The handle functions walk the raw bytes with
 * engineValueSize instead and give no value when the walk fails. The layouts in encodeEngineValue,
 * readValue and engineValueSize must change together.
 */
#include "engine_codec.h"

#include <cstring>
#include <limits>

namespace folioforge::codec {
namespace {

void putU8(Bytes& out, std::uint8_t v) { out.push_back(v); }

void putU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The bytes come from shifts and not from memory, so the order is the same on every host:
// 0x12345678 goes out as 78 56 34 12.
void putU32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putI32(Bytes& out, std::int32_t v) { putU32(out, static_cast<std::uint32_t>(v)); }

// Sends the bit pattern of the double unchanged, low half first, so no rounding takes place. Going
// through memcpy is the defined way to reach those bits.
void putF64(Bytes& out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, static_cast<std::uint32_t>(bits));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
}

// Lengths and element counts take 32 bits in the message. A larger one throws, as the cast would
// wrap and the reader would lose its place.
void putLength(Bytes& out, std::size_t length)
{
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw EngineCodecRangeError("engine value too long");
    putU32(out, static_cast<std::uint32_t>(length));
}

void putBlob(Bytes& out, const std::uint8_t* data, std::size_t size)
{
    putLength(out, size);
    out.insert(out.end(), data, data + size);
}

// The length has a single byte, and the limit counts bytes, not characters: 128 letters of two
// bytes each make 256 and throw.
void putShortText(Bytes& out, const std::string& text)
{
    if (text.size() > 255)
        throw EngineCodecRangeError("engine key or operation name longer than 255 bytes");
    putU8(out, static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void putEntries(Bytes& out, const EngineMap& entries)
{
    // The count stands before the entries, so the nulls have to be left out of it in a pass of
    // their own. This pass and the loop below must skip the same entries, or the reader would
    // expect more entries than follow.
    std::size_t count = 0;
    for (const auto& entry : entries)
        count += entry.second.isNull() ? 0 : 1;
    if (count > 0xFFFF)
        throw EngineCodecRangeError("too many engine entries");
    putU16(out, static_cast<std::uint16_t>(count));
    for (const auto& [key, value] : entries) {
        if (value.isNull())
            continue;
        putShortText(out, key);
        encodeEngineValue(out, value);
    }
}

// Builds the code point of each sequence and refuses stray or missing continuation bytes, overlong
// forms, surrogates and values above 0x10FFFF. For E2 82 AC the lead byte gives 2 and the other
// two bring in six bits each, which makes 0x20AC. An empty range is valid.
bool isValidUtf8(const std::uint8_t* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = s[i];
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte is part of n - i, so a lone C3 at the end (1 <= 1) fails here, before the
        // loop below could read past the range.
        if (n - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest code point allowed for each number of continuation bytes. C0 80 decodes to
        // 0, below the 0x80 that a two-byte form must reach, and is refused. Entry 0 is a filler,
        // as ASCII bytes have already continued the loop.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Bounds-checked reading of a byte range.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }

    // The one place that moves the position, so the bounds check here covers all the typed reads
    // below. The pointer leads into the caller's buffer and lives only as long as that does.
    const std::uint8_t* take(std::size_t count)
    {
        // m_pos never passes m_size, so the subtraction cannot wrap, whereas m_pos + count could
        // for a huge count.
        if (count > m_size - m_pos)
            throw EngineCodecRangeError("engine message ends inside a field");
        const std::uint8_t* at = m_data + m_pos;
        m_pos += count;
        return at;
    }

    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16()
    {
        const auto* p = take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t u32()
    {
        const auto* p = take(4);
        // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more
        // shifted by 24 would run into the sign bit.
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // The low half comes first and the high half carries the sign: -3000000000 arrives as low
    // 0x4D2FA200 and high -1. The join is done unsigned, so no negative number is shifted.
    std::int64_t i64()
    {
        const std::uint32_t low = u32();
        const std::int32_t high = i32();
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
    }
    double f64()
    {
        const std::uint64_t low = u32();
        const std::uint64_t high = u32();
        const std::uint64_t bits = low | (high << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Keys, operation names and texts all pass through here, so a decoded string is valid UTF-8 or
    // the whole decoding ends with an exception.
    std::string text(std::size_t length)
    {
        const auto* p = take(length);
        if (!isValidUtf8(p, length))
            throw EngineCodecFormatError("malformed UTF-8 in engine message");
        return std::string(reinterpret_cast<const char*>(p), length);
    }
    Bytes blob(std::size_t length)
    {
        const auto* p = take(length);
        return Bytes(p, p + length);
    }
    // A count of elements each at least `elementSize` bytes long; refuses counts the rest cannot hold, so
    // a hostile count never reserves memory.
    std::size_t count(std::size_t elementSize)
    {
        const std::size_t n = u32();
        if (elementSize > 0 && n > (m_size - m_pos) / elementSize)
            throw EngineCodecRangeError("engine message ends inside a list");
        return n;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

EngineMap readEntries(Reader& reader);

// Reads the payload behind a tag the caller has already consumed. Both integer widths come back as
// int64. A bytes value stays raw even if the sender put a map in it; the caller then has to run
// decodeEngineMap on it.
EngineValue readValue(Reader& reader, std::uint8_t tag)
{
    switch (static_cast<ValueTag>(tag)) {
    case ValueTag::int32: return EngineValue(std::int64_t{reader.i32()});
    case ValueTag::int64: return EngineValue(reader.i64());
    case ValueTag::real: return EngineValue(reader.f64());
    case ValueTag::boolean: return EngineValue(reader.u8() != 0);
    case ValueTag::text: return EngineValue(reader.text(reader.u32()));
    case ValueTag::bytes: return EngineValue(reader.blob(reader.u32()));
    case ValueTag::intList: {
        std::vector<std::int32_t> list(reader.count(4));
        for (auto& v : list)
            v = reader.i32();
        return EngineValue(std::move(list));
    }
    case ValueTag::realList: {
        std::vector<double> list(reader.count(8));
        for (auto& v : list)
            v = reader.f64();
        return EngineValue(std::move(list));
    }
    case ValueTag::textList: {
        // Four bytes is the least an element can take: an empty text is just its length prefix.
        // The same holds for the blobs below.
        std::vector<std::string> list(reader.count(4));
        for (auto& v : list)
            v = reader.text(reader.u32());
        return EngineValue(std::move(list));
    }
    case ValueTag::blobList: {
        std::vector<EngineMap> list(reader.count(4));
        for (auto& v : list) {
            // The outer reader steps over the whole blob at once, and the nested map gets a reader
            // limited to that blob. A broken inner count therefore cannot run into the next
            // element.
            const std::uint32_t length = reader.u32();
            const std::uint8_t* nested = reader.take(length);
            v = decodeEngineMap(nested, length);
        }
        return EngineValue(std::move(list));
    }
    case ValueTag::null: break;
    }
    return EngineValue();
}

// A repeated key keeps its first place in the map but takes the last value: a=1, b=2, a=3 gives
// a=3, b=2. The search is linear for each entry, which is meant for small maps.
EngineMap readEntries(Reader& reader)
{
    EngineMap map;
    const std::uint16_t count = reader.u16();
    for (std::uint16_t i = 0; i < count; ++i) {
        std::string key = reader.text(reader.u8());
        const std::uint8_t tag = reader.u8();
        EngineValue value = readValue(reader, tag);
        bool replaced = false;
        for (auto& entry : map) {
            if (entry.first == key) {
                entry.second = std::move(value);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            map.emplace_back(std::move(key), std::move(value));
    }
    return map;
}

// Does no bounds check; callers must know that four bytes stand at the position.
std::uint32_t peekU32(const Bytes& data, std::size_t position)
{
    return std::uint32_t{data[position]} | (std::uint32_t{data[position + 1]} << 8) |
           (std::uint32_t{data[position + 2]} << 16) | (std::uint32_t{data[position + 3]} << 24);
}

// Where the int32 value of the "handleId" entry stands, walking entries from `start`.
std::optional<std::size_t> findHandleValue(const Bytes& data, std::size_t countAt, std::size_t start)
{
    // The callers have made sure that both count bytes exist. From here on, pos, the tag and the
    // value are each checked before they are read.
    const std::size_t count = data[countAt] | (data[countAt + 1] << 8);
    std::size_t pos = start;
    static const std::string kHandleKey = "handleId";
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= data.size())
            return std::nullopt;
        const std::size_t keyLength = data[pos];
        const std::size_t tagAt = pos + 1 + keyLength;
        if (tagAt >= data.size())
            return std::nullopt;
        const std::uint8_t tag = data[tagAt];
        // Only an int32 entry counts as the handle; the same key with another type is stepped
        // over. The length comparison comes first, so memcmp stays within both strings.
        const bool isHandle = tag == static_cast<std::uint8_t>(ValueTag::int32) && keyLength == kHandleKey.size() &&
                              std::memcmp(data.data() + pos + 1, kHandleKey.data(), keyLength) == 0;
        const std::size_t valueAt = tagAt + 1;
        const auto size = engineValueSize(data, valueAt, tag);
        // engineValueSize may report more than is left, so the value must be shown to fit before
        // its position is returned or stepped over. Text and blob lists have no size there, so a
        // handle behind one is not found.
        if (!size || *size > data.size() - valueAt)
            return std::nullopt;
        if (isHandle)
            return valueAt;
        pos = valueAt + *size;
    }
    return std::nullopt;
}

// The name's length byte, the name and two count bytes must be present. With a name of 4 bytes the
// count stands at 5 and the entries start at 7, so at least 7 bytes are needed.
std::optional<std::size_t> requestHandlePosition(const Bytes& request)
{
    if (request.empty() || request.size() < std::size_t{request[0]} + 3)
        return std::nullopt;
    return findHandleValue(request, request[0] + 1, request[0] + 3);
}

// Only a success reply has a map: status at 0, count at 1 and 2, entries from 3. Failed and
// cancelled replies have no handle.
std::optional<std::size_t> replyHandlePosition(const Bytes& reply)
{
    if (reply.size() < 3 || reply[0] != static_cast<std::uint8_t>(ReplyStatus::success))
        return std::nullopt;
    return findHandleValue(reply, 1, 3);
}

std::int32_t readI32At(const Bytes& data, std::size_t position)
{
    return static_cast<std::int32_t>(peekU32(data, position));
}

// An int32 keeps its width whatever its value, so overwriting four bytes leaves the lengths and
// counts around it valid. The input stays untouched.
Bytes withI32At(const Bytes& data, std::size_t position, std::int32_t value)
{
    Bytes copy = data;
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        copy[position + i] = static_cast<std::uint8_t>(u >> (8 * i));
    return copy;
}

} // namespace

// Writes the tag, then the payload. A null becomes a tag with nothing after it; within a map that
// does not occur, since putEntries drops nulls before calling this.
void encodeEngineValue(Bytes& out, const EngineValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::null));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // Integers take the short form where they fit, so the tag depends on the value: 5
                // goes out as int32, 3000000000 as int64. The lower limit is -2147483647, so
                // -2147483648 takes the long form.
                if (v >= -2147483647LL && v <= 2147483647LL) {
                    putU8(out, static_cast<std::uint8_t>(ValueTag::int32));
                    putI32(out, static_cast<std::int32_t>(v));
                } else {
                    putU8(out, static_cast<std::uint8_t>(ValueTag::int64));
                    const auto u = static_cast<std::uint64_t>(v);
                    putU32(out, static_cast<std::uint32_t>(u));
                    putU32(out, static_cast<std::uint32_t>(u >> 32));
                }
            } else if constexpr (std::is_same_v<T, double>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::real));
                putF64(out, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::boolean));
                putU8(out, v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::string>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::text));
                putBlob(out, reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
            } else if constexpr (std::is_same_v<T, Bytes>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::bytes));
                putBlob(out, v.data(), v.size());
            } else if constexpr (std::is_same_v<T, EngineMap>) {
                // A nested map shares the tag of plain bytes, so the message does not say which of
                // the two it holds; the receiver has to know from the key.
                putU8(out, static_cast<std::uint8_t>(ValueTag::bytes));
                const Bytes nested = encodeEngineMap(v);
                putBlob(out, nested.data(), nested.size());
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::intList));
                putLength(out, v.size());
                for (auto element : v)
                    putI32(out, element);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::realList));
                putLength(out, v.size());
                for (auto element : v)
                    putF64(out, element);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::textList));
                putLength(out, v.size());
                for (const auto& element : v)
                    putBlob(out, reinterpret_cast<const std::uint8_t*>(element.data()), element.size());
            } else if constexpr (std::is_same_v<T, std::vector<Bytes>>) {
                // Goes out just like a list of maps, and readValue decodes each element as a map.
                // Elements therefore have to be encoded maps already if this decoder is to read
                // them.
                putU8(out, static_cast<std::uint8_t>(ValueTag::blobList));
                putLength(out, v.size());
                for (const auto& element : v)
                    putBlob(out, element.data(), element.size());
            } else if constexpr (std::is_same_v<T, std::vector<EngineMap>>) {
                putU8(out, static_cast<std::uint8_t>(ValueTag::blobList));
                putLength(out, v.size());
                for (const auto& element : v) {
                    const Bytes nested = encodeEngineMap(element);
                    putBlob(out, nested.data(), nested.size());
                }
            }
        },
        value.storage);
}

Bytes encodeEngineMap(const EngineMap& entries)
{
    Bytes out;
    putEntries(out, entries);
    return out;
}

Bytes encodeEngineRequest(const std::string& operation, const EngineMap& entries)
{
    Bytes out;
    putShortText(out, operation);
    putEntries(out, entries);
    return out;
}

Bytes encodeSuccessReply(const EngineMap& entries)
{
    Bytes out;
    putU8(out, static_cast<std::uint8_t>(ReplyStatus::success));
    putEntries(out, entries);
    return out;
}

Bytes encodeFailureReply(const std::string& message)
{
    Bytes out;
    putU8(out, static_cast<std::uint8_t>(ReplyStatus::failure));
    putBlob(out, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    return out;
}

Bytes encodeCancelledReply() { return Bytes{static_cast<std::uint8_t>(ReplyStatus::cancelled)}; }

// A failure has the same shape as a success whose map holds "error", so callers must look for that
// key. Truncated or malformed replies throw the codec's exceptions.
EngineMap decodeEngineResponse(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return EngineMap{{"error", EngineValue("empty response")}};
    Reader reader(data, size);
    const std::uint8_t status = reader.u8();
    if (status == static_cast<std::uint8_t>(ReplyStatus::failure))
        return EngineMap{{"error", EngineValue(reader.text(reader.u32()))}};
    if (status == static_cast<std::uint8_t>(ReplyStatus::cancelled))
        throw EngineCancelledException();
    return readEntries(reader);
}

DecodedRequest decodeEngineRequest(const std::uint8_t* data, std::size_t size)
{
    Reader reader(data, size);
    DecodedRequest request;
    request.operation = reader.text(reader.u8());
    request.entries = readEntries(reader);
    return request;
}

EngineMap decodeEngineMap(const std::uint8_t* data, std::size_t size)
{
    Reader reader(data, size);
    return readEntries(reader);
}

// The size includes the length prefix: an int list of 3 elements gives 4 + 4 * 3 = 16. Fixed sizes
// are returned without checking that the bytes are there, and a prefixed size can exceed the data,
// so the caller must compare.
std::optional<std::size_t> engineValueSize(const Bytes& data, std::size_t position, std::uint8_t tag)
{
    const std::size_t remaining = position <= data.size() ? data.size() - position : 0;
    switch (static_cast<ValueTag>(tag)) {
    case ValueTag::null: return 0;
    case ValueTag::int32: return 4;
    case ValueTag::int64:
    case ValueTag::real: return 8;
    case ValueTag::boolean: return 1;
    case ValueTag::text:
    case ValueTag::bytes:
        if (remaining < 4)
            return std::nullopt;
        return std::size_t{4} + peekU32(data, position);
    case ValueTag::intList:
        if (remaining < 4)
            return std::nullopt;
        return std::size_t{4} + std::size_t{4} * peekU32(data, position);
    case ValueTag::realList:
        if (remaining < 4)
            return std::nullopt;
        return std::size_t{4} + std::size_t{8} * peekU32(data, position);
    // Their elements have lengths of their own, so the count alone does not give the size.
    case ValueTag::textList:
    case ValueTag::blobList: break;
    }
    return std::nullopt;
}

std::optional<std::int32_t> readRequestHandleId(const Bytes& request)
{
    const auto at = requestHandlePosition(request);
    if (!at)
        return std::nullopt;
    return readI32At(request, *at);
}

// Without a handle that can be found, the request comes back as an unchanged copy; the caller is
// not told which case it was.
Bytes replaceRequestHandleId(const Bytes& request, std::int32_t handle)
{
    const auto at = requestHandlePosition(request);
    return at ? withI32At(request, *at, handle) : request;
}

std::optional<std::int32_t> readReplyHandleId(const Bytes& reply)
{
    const auto at = replyHandlePosition(reply);
    if (!at)
        return std::nullopt;
    return readI32At(reply, *at);
}

Bytes replaceReplyHandleId(const Bytes& reply, std::int32_t handle)
{
    const auto at = replyHandlePosition(reply);
    return at ? withI32At(reply, *at, handle) : reply;
}

// An empty name gives an empty string, while a truncated or malformed one gives no value.
std::optional<std::string> readRequestOpName(const Bytes& request)
{
    if (request.empty() || request.size() < std::size_t{1} + request[0])
        return std::nullopt;
    const std::size_t n = request[0];
    if (!isValidUtf8(request.data() + 1, n))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(request.data() + 1), n);
}

bool isValidUtf8(const std::string& text)
{
    return isValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Goes through to the end instead of stopping at the first match, since a map built by hand may
// repeat a key. The pointer leads into the map and is lost when the map changes; an absent key
// gives null.
const EngineValue* findEntry(const EngineMap& map, const std::string& key)
{
    const EngineValue* found = nullptr;
    for (const auto& entry : map)
        if (entry.first == key)
            found = &entry.second;
    return found;
}

} // namespace folioforge::codec
