#ifndef FOLIOFORGE_H
#define FOLIOFORGE_H

/* The folioforge PDF editing engine: lanes (worker threads with FIFO job queues), read and write channels
 * over caller-owned buffers, and one reply per job posted through the registered poster. No function
 * lets an exception out: a failure of lane_submit is answered to the job's reply port like any other,
 * and lane_spawn answers 0 when it cannot start a lane. The caller's callbacks and poster must not throw
 * either. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define FOLIOFORGE_NOEXCEPT noexcept
extern "C" {
#else
#define FOLIOFORGE_NOEXCEPT
#endif

/* Called by a lane thread when it needs the caller to serve a channel; receives the channel's buffer. */
typedef void (*folioforge_channel_callback)(void* buffer);
/* Posts a reply to the caller's main thread; must copy the message before it returns. */
typedef bool (*folioforge_reply_poster)(int64_t port, const uint8_t* message, int64_t length);

/* A new lane's id (1 or more), or 0 when no lane could be started. */
int64_t lane_spawn(void) FOLIOFORGE_NOEXCEPT;
void lane_submit(int64_t lane_id, int64_t job_id, const uint8_t* request, int32_t request_length,
                 int32_t source_count, void* const* read_buffers, const folioforge_channel_callback* read_callbacks,
                 const int64_t* source_lengths, const uint8_t* retain_flags, int32_t sink_count,
                 void* const* write_buffers, const folioforge_channel_callback* write_callbacks,
                 int64_t reply_port) FOLIOFORGE_NOEXCEPT;
/* A job waiting on one of its channels stops waiting at once; the answer it leaves owed is still taken
 * before that channel's next request. */
void lane_job_cancel(int64_t lane_id, int64_t job_id) FOLIOFORGE_NOEXCEPT;
void lane_channel_release(int64_t lane_id, void* read_buffer) FOLIOFORGE_NOEXCEPT;
void channel_init_read(void* buffer) FOLIOFORGE_NOEXCEPT;
void channel_init_write(void* buffer) FOLIOFORGE_NOEXCEPT;
void channel_destroy_read(void* buffer) FOLIOFORGE_NOEXCEPT;
void channel_destroy_write(void* buffer) FOLIOFORGE_NOEXCEPT;
void channel_signal_read(void* buffer) FOLIOFORGE_NOEXCEPT;
void channel_signal_write(void* buffer) FOLIOFORGE_NOEXCEPT;
void engine_register_reply_poster(folioforge_reply_poster post) FOLIOFORGE_NOEXCEPT;

#ifdef FOLIOFORGE_FAULT_HOOKS
/* Test builds only: the next `count` thread starts (fault 0) or large allocations (fault 1) fail. */
void folioforge_plan_faults(int32_t fault, int32_t count) FOLIOFORGE_NOEXCEPT;
#endif

#ifdef __cplusplus
}
#endif

#endif
