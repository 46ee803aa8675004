/* The machine's cost of one cheap system call: the average of many lseek calls on an open file, in ns. */
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(void)
{
    enum { kCalls = 1000000 };
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror("lseek_cost");
        return 1;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long i = 0; i < kCalls; ++i)
        lseek(fd, (off_t)(i & 4095), SEEK_SET);
    clock_gettime(CLOCK_MONOTONIC, &end);
    close(fd);
    const double ns = (double)(end.tv_sec - start.tv_sec) * 1e9 + (double)(end.tv_nsec - start.tv_nsec);
    printf("lseek_ns %.0f\n", ns / kCalls);
    return 0;
}
