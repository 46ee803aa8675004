/*
 * Copies output into the channel's data area and, when it is full, blocks in handOverChunk() until
 * the caller has taken it. The owner must call flush() at the end, which sends the remainder and
 * reports a stored failure.
 */
#include "channel_pipeline.h"

#include "channel_io.h"
#include "folioforge_channel_layout.h"

#include <algorithm>
#include <cstring>

namespace folioforge {

ChannelPipeline::ChannelPipeline(void* buffer, folioforge_channel_callback callback)
    : Pipeline("folioforge write channel", nullptr), m_buffer(buffer), m_callback(callback)
{
}

void ChannelPipeline::write(unsigned char const* data, size_t length)
{
    auto* area = static_cast<std::uint8_t*>(m_buffer) + layout::kWriteHeaderSize;
    // A failed hand-over leaves m_pending at capacity, so without the m_failure check n would stay
    // 0 and the loop would not end.
    while (length > 0 && !m_failure) {
        const std::size_t n = std::min(layout::kWriteDataCapacity - m_pending, length);
        std::memcpy(area + m_pending, data, n);
        m_pending += n;
        data += n;
        length -= n;
        if (m_pending == layout::kWriteDataCapacity)
            handOver();
    }
}

void ChannelPipeline::throwIfFailed() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void ChannelPipeline::flush()
{
    handOver();
    throwIfFailed();
}

void ChannelPipeline::handOver() noexcept
{
    if (m_failure || m_pending == 0)
        return;
    try {
        handOverChunk(m_buffer, m_callback, m_pending);
        m_pending = 0;
    } catch (...) {
        m_failure = std::current_exception();
    }
}

} // namespace folioforge
