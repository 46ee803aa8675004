#pragma once

// The byte formats spoken between the app and the folioforge engine: requests (operation name and a map of
// tagged values) and replies (status, then an error text or a map). Shared by both sides; plain C++.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace folioforge::codec {

using Bytes = std::vector<std::uint8_t>;

struct EngineValue;
// Entries in the order they are written or were read.
using EngineMap = std::vector<std::pair<std::string, EngineValue>>;

enum class ValueTag : std::uint8_t {
    null = 0,
    int32 = 1,
    int64 = 2,
    real = 3,
    boolean = 4,
    text = 5,
    bytes = 6,
    intList = 7,
    realList = 8,
    textList = 9,
    blobList = 10,
};

struct EngineValue {
    using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes, EngineMap,
                                 std::vector<std::int32_t>, std::vector<double>, std::vector<std::string>,
                                 std::vector<Bytes>, std::vector<EngineMap>>;

    EngineValue() = default;
    EngineValue(std::int64_t v) : storage(v) {}
    EngineValue(std::int32_t v) : storage(std::int64_t{v}) {}
    EngineValue(double v) : storage(v) {}
    EngineValue(bool v) : storage(v) {}
    EngineValue(std::string v) : storage(std::move(v)) {}
    EngineValue(const char* v) : storage(std::string(v)) {}
    EngineValue(Bytes v) : storage(std::move(v)) {}
    EngineValue(EngineMap v) : storage(std::move(v)) {}
    EngineValue(std::vector<std::int32_t> v) : storage(std::move(v)) {}
    EngineValue(std::vector<double> v) : storage(std::move(v)) {}
    EngineValue(std::vector<std::string> v) : storage(std::move(v)) {}
    EngineValue(std::vector<Bytes> v) : storage(std::move(v)) {}
    EngineValue(std::vector<EngineMap> v) : storage(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(storage); }
    template <typename T>
    const T* get() const { return std::get_if<T>(&storage); }

    Storage storage;
};

// A reply or request that ends inside a field.
class EngineCodecRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Malformed UTF-8 in a key or a text.
class EngineCodecFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine answered a job that was cancelled.
class EngineCancelledException : public std::runtime_error {
public:
    EngineCancelledException() : std::runtime_error("Operation cancelled") {}
};

enum class ReplyStatus : std::uint8_t { failure = 0, success = 1, cancelled = 2 };

// Requests. Null entries are left out.
Bytes encodeEngineRequest(const std::string& operation, const EngineMap& entries);
void encodeEngineValue(Bytes& out, const EngineValue& value);
Bytes encodeEngineMap(const EngineMap& entries);

// Replies as the engine writes them.
Bytes encodeSuccessReply(const EngineMap& entries);
Bytes encodeFailureReply(const std::string& message);
Bytes encodeCancelledReply();

// A decoded reply: a failure decodes to {"error": message}, an empty reply to {"error": "empty response"};
// a cancelled reply throws EngineCancelledException.
EngineMap decodeEngineResponse(const std::uint8_t* data, std::size_t size);
inline EngineMap decodeEngineResponse(const Bytes& reply) { return decodeEngineResponse(reply.data(), reply.size()); }

// A decoded request, as the engine reads it.
struct DecodedRequest {
    std::string operation;
    EngineMap entries;
};
DecodedRequest decodeEngineRequest(const std::uint8_t* data, std::size_t size);
// A nested map (as sent inside a bytes value).
EngineMap decodeEngineMap(const std::uint8_t* data, std::size_t size);

// Finding and rewriting "handleId" without decoding. These never fail: whatever they cannot walk has no
// handle.
std::optional<std::int32_t> readRequestHandleId(const Bytes& request);
Bytes replaceRequestHandleId(const Bytes& request, std::int32_t handle);
std::optional<std::int32_t> readReplyHandleId(const Bytes& reply);
Bytes replaceReplyHandleId(const Bytes& reply, std::int32_t handle);
std::optional<std::string> readRequestOpName(const Bytes& request);
// Byte size of the value with `tag` at `position`, or none when it cannot be stepped over.
std::optional<std::size_t> engineValueSize(const Bytes& data, std::size_t position, std::uint8_t tag);

bool isValidUtf8(const std::string& text);

// Looks up an entry by key (the last one wins, as in decoding).
const EngineValue* findEntry(const EngineMap& map, const std::string& key);

} // namespace folioforge::codec
