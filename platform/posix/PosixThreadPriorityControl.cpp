#include "PosixThreadPriorityControl.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

void PosixThreadPriorityControl::SetThreadPriority(ThreadPriority priority) {
    // On Linux a nice value set for a thread id applies to that thread alone.
    const id_t thread = static_cast<id_t>(gettid());
    thread_local const int normal = [thread] {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, thread);
        return errno == 0 ? nice : 0;
    }();
    setpriority(PRIO_PROCESS, thread,
                priority == ThreadPriority::BelowNormal ? normal + 1 : normal);
}
