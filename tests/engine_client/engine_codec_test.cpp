/*
 * Checks the byte form of engine messages, mostly by encoding a value and reading it back. A
 * request is a length byte, the operation name, a two-byte entry count with the low byte first,
 * and the entries. The handle functions search and patch encoded bytes directly and report "not
 * found" where the decoder would throw.
 */
#include "engine_codec.h"

#include <gtest/gtest.h>

namespace folioforge::codec {
namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because as
// an int a byte of 0x80 or more would be shifted into the sign bit.
std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

TEST(EngineCodecTest, EncodesRequestsLeavingOutNullEntries)
{
    const Bytes request = encodeEngineRequest("docDispose", {{"handleId", EngineValue(3)}, {"password", EngineValue()}});
    ASSERT_EQ(request[0], 10);
    EXPECT_EQ(std::string(request.begin() + 1, request.begin() + 11), "docDispose");
    // Two entries went in, but the count is 1: the null password is neither written nor counted.
    EXPECT_EQ(request[11] | (request[12] << 8), 1);
    EXPECT_EQ(readRequestHandleId(request), 3);
    EXPECT_EQ(readRequestOpName(request), "docDispose");

    const Bytes empty = encodeEngineRequest("open", {});
    EXPECT_EQ(empty, (Bytes{4, 'o', 'p', 'e', 'n', 0, 0}));
}

TEST(EngineCodecTest, PicksTheIntegerTagAtThe32BitBoundaries)
{
    struct Case {
        std::int64_t value;
        std::uint8_t tag;
    };
    // The smallest 32-bit value takes the wide tag 2 although it would fit the narrow one; the
    // narrow range starts at -2147483647.
    for (const Case c : {Case{2147483647LL, 1}, Case{2147483648LL, 2}, Case{-2147483647LL, 1}, Case{-2147483648LL, 2}}) {
        Bytes out;
        encodeEngineValue(out, EngineValue(c.value));
        EXPECT_EQ(out[0], c.tag) << c.value;
    }
    Bytes minimum;
    encodeEngineValue(minimum, EngineValue(std::int64_t{-2147483648LL}));
    // The low half comes first. The high half is all ones, the sign extension of a negative
    // number.
    EXPECT_EQ(u32At(minimum, 1), 0x80000000u);
    EXPECT_EQ(u32At(minimum, 5), 0xFFFFFFFFu);
    const EngineMap decoded = decodeEngineResponse(encodeSuccessReply({{"n", EngineValue(std::int64_t{-2147483648LL})}}));
    EXPECT_EQ(*findEntry(decoded, "n")->get<std::int64_t>(), -2147483648LL);
}

TEST(EngineCodecTest, DecodesEveryReplyShape)
{
    // A reply of the single byte 2 means cancelled and throws, while an empty reply is turned into
    // an ordinary "error" entry.
    EXPECT_THROW(decodeEngineResponse(Bytes{2}), EngineCancelledException);
    EXPECT_EQ(*findEntry(decodeEngineResponse(Bytes{}), "error")->get<std::string>(), "empty response");
    EXPECT_EQ(*findEntry(decodeEngineResponse(encodeFailureReply("wrong password")), "error")->get<std::string>(),
              "wrong password");

    const EngineMap map{{"pages", EngineValue(std::vector<EngineMap>{{{"index", EngineValue(0)}}})},
                        {"handleId", EngineValue(9)},
                        {"x", EngineValue(1.5)},
                        {"names", EngineValue(std::vector<std::string>{"a", "bc"})},
                        {"handleId", EngineValue(10)}};
    const Bytes reply = encodeSuccessReply(map);
    const EngineMap decoded = decodeEngineResponse(reply);
    EXPECT_EQ(decoded.size(), 4u); // the later "handleId" replaced the earlier
    EXPECT_EQ(*findEntry(decoded, "handleId")->get<std::int64_t>(), 10);
    EXPECT_EQ(findEntry(decoded, "pages")->get<std::vector<EngineMap>>()->size(), 1u);
    // A list of maps ahead of "handleId" cannot be stepped over.
    EXPECT_FALSE(readReplyHandleId(reply).has_value());
}

TEST(EngineCodecTest, FindsAndReplacesHandlesBehindSteppableValues)
{
    const Bytes request = encodeEngineRequest(
        "editorMutate", {{"pages", EngineValue(std::vector<std::int32_t>{4, 5, 6})}, {"handleId", EngineValue(2)}});
    EXPECT_EQ(readRequestHandleId(request), 2);
    const Bytes replaced = replaceRequestHandleId(request, 77);
    EXPECT_EQ(readRequestHandleId(replaced), 77);
    EXPECT_EQ(readRequestHandleId(request), 2); // the input is left as it was

    // 1 << 40 needs the 64-bit form, which the handle walk does not take for a handle, so
    // replacing leaves the message unchanged.
    const Bytes wide = encodeEngineRequest("x", {{"handleId", EngineValue(std::int64_t{1} << 40)}});
    EXPECT_FALSE(readRequestHandleId(wide).has_value());
    EXPECT_EQ(replaceRequestHandleId(wide, 5), wide);

    const Bytes reply = encodeSuccessReply({{"handleId", EngineValue(7)}, {"pageCount", EngineValue(3)}});
    EXPECT_EQ(readReplyHandleId(replaceReplyHandleId(reply, 1)), 1);
    EXPECT_FALSE(readReplyHandleId(encodeFailureReply("x")).has_value());
}

TEST(EngineCodecTest, RefusesTruncatedAndMalformedMessages)
{
    Bytes reply = encodeSuccessReply({{"title", EngineValue("hello")}});
    // The text still declares five bytes for "hello" but only three follow.
    Bytes truncated(reply.begin(), reply.end() - 2);
    EXPECT_THROW(decodeEngineResponse(truncated), EngineCodecRangeError);
    Bytes badUtf8 = reply;
    // 0xFF cannot occur anywhere in valid UTF-8.
    badUtf8[badUtf8.size() - 1] = 0xFF;
    EXPECT_THROW(decodeEngineResponse(badUtf8), EngineCodecFormatError);
    // A hostile list count never reserves memory it cannot fill.
    Bytes hugeList = encodeSuccessReply({{"l", EngineValue(std::vector<std::int32_t>{})}});
    // The list is empty, so the last byte of the message belongs to its count, and 0x7F there
    // claims elements that do not follow.
    hugeList[hugeList.size() - 1] = 0x7F;
    EXPECT_THROW(decodeEngineResponse(hugeList), EngineCodecRangeError);
    // The handle walk never fails.
    EXPECT_FALSE(readRequestHandleId(Bytes{200}).has_value());
    // A reply that breaks off inside its entries gives an empty result here, not an exception,
    // just like the request above that declares a 200-byte name and holds none of it.
    EXPECT_FALSE(readReplyHandleId(Bytes{1, 5, 0, 8}).has_value());
}

} // namespace
} // namespace folioforge::codec
