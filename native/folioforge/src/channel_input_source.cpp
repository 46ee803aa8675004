/*
 * Serves seeking reads of a source of known length from cached blocks. read() and
 * findAndSkipNextEOL() split m_position into a block index and an offset within that block, and
 * block() finds the block or fetches it through readThroughChannel(), which waits for the caller.
 * Seeking only moves m_position. Neither the cache nor the position has a lock, so one thread at a
 * time may read.
 */
#include "channel_input_source.h"

#include "channel_io.h"
#include "folioforge_channel_layout.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace folioforge {
namespace {
constexpr std::int64_t kBlockSize = static_cast<std::int64_t>(layout::kReadDataCapacity);
}

// A negative length counts as an empty source. At least two blocks are kept, so the block returned
// last survives the next miss.
ChannelInputSource::ChannelInputSource(void* buffer, folioforge_channel_callback callback, std::int64_t length,
                                       std::size_t cachedBlocks)
    : m_buffer(buffer), m_callback(callback), m_length(std::max<std::int64_t>(length, 0)),
      m_cachedBlocks(std::max<std::size_t>(cachedBlocks, 2))
{
}

const ChannelInputSource::Block& ChannelInputSource::block(std::int64_t index)
{
    if (auto found = m_blocks.find(index); found != m_blocks.end()) {
        // splice moves the list node without copying it, so the iterator stored in the block stays
        // valid.
        m_recency.splice(m_recency.begin(), m_recency, found->second.recency);
        return found->second;
    }
    if (m_detached.load(std::memory_order_acquire))
        throw ChannelError("source channel was released");
    std::vector<std::uint8_t> bytes;
    // A full cache gives up its least recently used block, whose byte vector is reused for the new
    // one.
    if (m_blocks.size() >= m_cachedBlocks) {
        const std::int64_t oldest = m_recency.back();
        m_recency.pop_back();
        auto evicted = m_blocks.find(oldest);
        bytes = std::move(evicted->second.bytes);
        m_blocks.erase(evicted);
    }
    const std::int64_t offset = index * kBlockSize;
    // The last block may be shorter: with a length of 100000, block 1 starts at 65536 and wants
    // 34464 bytes. Callers ask only for positions below m_length, so at least one byte is wanted.
    const auto wanted = static_cast<std::size_t>(std::min(kBlockSize, m_length - offset));
    bytes.resize(wanted);
    std::size_t filled = 0;
    while (filled < wanted) {
        const std::size_t got = readThroughChannel(m_buffer, m_callback, offset + static_cast<std::int64_t>(filled),
                                                   wanted - filled, bytes.data() + filled);
        if (got == 0)
            break; // the source ended early; treat what we have as its end
        filled += got;
    }
    bytes.resize(filled);
    // The index goes into the list first because the map entry stores the iterator to it. A short
    // or empty block is cached too, so its missing bytes are not requested again while it stays.
    m_recency.push_front(index);
    auto [inserted, ok] = m_blocks.emplace(index, Block{std::move(bytes), m_recency.begin()});
    (void)ok;
    return inserted->second;
}

void ChannelInputSource::seek(qpdf_offset_t offset, int whence)
{
    switch (whence) {
    case SEEK_SET: break;
    case SEEK_END: offset += m_length; break;
    case SEEK_CUR: offset += m_position; break;
    default: throw std::logic_error("invalid seek origin");
    }
    if (offset < 0)
        throw std::runtime_error("seek before the start of the source");
    m_position = offset;
}

size_t ChannelInputSource::read(char* buffer, size_t length)
{
    last_offset = m_position;
    size_t copied = 0;
    while (copied < length && m_position < m_length) {
        const std::int64_t index = m_position / kBlockSize;
        const Block& b = block(index);
        const auto within = static_cast<std::size_t>(m_position - index * kBlockSize);
        if (within >= b.bytes.size())
            break;
        const std::size_t n = std::min(length - copied, b.bytes.size() - within);
        std::memcpy(buffer + copied, b.bytes.data() + within, n);
        copied += n;
        m_position += static_cast<qpdf_offset_t>(n);
        if (b.bytes.size() < static_cast<std::size_t>(kBlockSize) &&
            index * kBlockSize + static_cast<std::int64_t>(b.bytes.size()) < m_length)
            break; // a short block before the end: the source shrank
    }
    return copied;
}

void ChannelInputSource::unreadCh(char)
{
    if (m_position > 0)
        --m_position;
}

// Moves past the next run of end-of-line characters and answers where that run began (the source's
// length when none is left), scanning whole cached blocks rather than one byte per call.
qpdf_offset_t ChannelInputSource::findAndSkipNextEOL()
{
    // Kept across blocks because a run may cross a boundary: with '\r' at 65535, '\n' at 65536 and
    // text after them, the answer is 65535 and m_position ends at 65537.
    std::optional<qpdf_offset_t> eolAt;
    while (m_position < m_length) {
        const std::int64_t index = m_position / kBlockSize;
        const Block& b = block(index);
        const auto within = static_cast<std::size_t>(m_position - index * kBlockSize);
        if (within >= b.bytes.size())
            break;
        std::size_t i = within;
        for (; i < b.bytes.size(); ++i) {
            const bool isEol = b.bytes[i] == '\r' || b.bytes[i] == '\n';
            if (isEol && !eolAt) {
                eolAt = index * kBlockSize + static_cast<std::int64_t>(i);
            } else if (!isEol && eolAt) {
                m_position = index * kBlockSize + static_cast<std::int64_t>(i);
                return *eolAt;
            }
        }
        m_position = index * kBlockSize + static_cast<std::int64_t>(i);
        if (b.bytes.size() < static_cast<std::size_t>(kBlockSize))
            break;
    }
    return eolAt ? *eolAt : m_length;
}

} // namespace folioforge
