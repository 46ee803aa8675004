#ifndef FOLIOFORGE_H
#define FOLIOFORGE_H

/* The folioforge PDF editing engine: lanes (worker threads with FIFO job queues), read and write channels
 * over caller-owned buffers, and one reply per job posted through the registered poster. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called by a lane thread when it needs the caller to serve a channel; receives the channel's buffer. */
typedef void (*folioforge_channel_callback)(void* buffer);
/* Posts a reply to the caller's main thread; must copy the message before it returns. */
typedef bool (*folioforge_reply_poster)(int64_t port, const uint8_t* message, int64_t length);

int64_t lane_spawn(void);
void lane_submit(int64_t lane_id, int64_t job_id, const uint8_t* request, int32_t request_length,
                 int32_t source_count, void* const* read_buffers, const folioforge_channel_callback* read_callbacks,
                 const int64_t* source_lengths, const uint8_t* retain_flags, int32_t sink_count,
                 void* const* write_buffers, const folioforge_channel_callback* write_callbacks, int64_t reply_port);
void lane_job_cancel(int64_t lane_id, int64_t job_id);
void lane_channel_release(int64_t lane_id, void* read_buffer);
void channel_init_read(void* buffer);
void channel_init_write(void* buffer);
void channel_destroy_read(void* buffer);
void channel_destroy_write(void* buffer);
void channel_signal_read(void* buffer);
void channel_signal_write(void* buffer);
void engine_register_reply_poster(folioforge_reply_poster post);

#ifdef __cplusplus
}
#endif

#endif
