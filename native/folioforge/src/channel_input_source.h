#pragma once

// A qpdf input source over a read channel. The caller serves 64 KiB blocks; a small LRU cache of blocks
// absorbs qpdf's many short, seeking reads so that each block normally crosses the channel once.

#include "folioforge.h"

#include <qpdf/InputSource.hh>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace folioforge {

class ChannelInputSource : public InputSource {
public:
    ChannelInputSource(void* buffer, folioforge_channel_callback callback, std::int64_t length,
                       std::size_t cachedBlocks = 32);

    void* buffer() const { return m_buffer; }
    // After this the source never touches its buffer again: every read fails.
    void detach() { m_detached.store(true, std::memory_order_release); }

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_position; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { m_position = 0; }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

private:
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::list<std::int64_t>::iterator recency;
    };
    const Block& block(std::int64_t index);

    void* m_buffer;
    folioforge_channel_callback m_callback;
    std::int64_t m_length;
    std::size_t m_cachedBlocks;
    qpdf_offset_t m_position = 0;
    std::string m_name = "folioforge channel";
    std::unordered_map<std::int64_t, Block> m_blocks;
    std::list<std::int64_t> m_recency; // most recently used first
    std::atomic<bool> m_detached{false};
};

} // namespace folioforge
