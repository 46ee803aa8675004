#pragma once

// A qpdf pipeline that gathers its output straight in a write channel's data area and hands it over in
// chunks of up to 256 KiB.

#include "folioforge.h"

#include <qpdf/Pipeline.hh>

#include <cstdint>

namespace folioforge {

class ChannelPipeline : public Pipeline {
public:
    ChannelPipeline(void* buffer, folioforge_channel_callback callback);

    void write(unsigned char const* data, size_t length) override;
    // QPDFWriter calls finish() more than once; each call only hands over what is pending.
    void finish() override { flush(); }
    void flush();

private:
    void* m_buffer;
    folioforge_channel_callback m_callback;
    std::size_t m_pending = 0; // bytes gathered in the channel's data area, not yet handed over
};

} // namespace folioforge
