#pragma once

// A qpdf pipeline that gathers its output straight in a write channel's data area and hands it over in
// chunks of up to 256 KiB.

#include "folioforge.h"

#include <qpdf/Pipeline.hh>

#include <cstdint>
#include <exception>

namespace folioforge {

class ChannelPipeline : public Pipeline {
public:
    ChannelPipeline(void* buffer, folioforge_channel_callback callback);

    // Neither throws: qpdf also writes to and finishes its pipelines from destructors. A hand-over that
    // fails (the caller's side failed, or the job was cancelled) is kept, the rest of the output is
    // dropped, and the failure is thrown by throwIfFailed() or flush().
    void write(unsigned char const* data, size_t length) override;
    // QPDFWriter finishes its pipelines after every stream and object stream; handing over there would
    // cross the channel with a few KiB each time. Only full chunks and flush() hand over.
    void finish() override {}

    void throwIfFailed() const;
    // Hands over what is pending; throws the failure of this or any earlier hand-over.
    void flush();

private:
    void handOver() noexcept;

    void* m_buffer;
    folioforge_channel_callback m_callback;
    std::size_t m_pending = 0; // bytes gathered in the channel's data area, not yet handed over
    std::exception_ptr m_failure;
};

} // namespace folioforge
