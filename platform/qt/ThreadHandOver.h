#pragma once

// Qt hands posted events from thread to thread under its own futex-based locks, which
// ThreadSanitizer does not see. Announcing the hand-over of an object before it is posted,
// and its take-over where it arrives, shows the order to ThreadSanitizer; in any other build
// these do nothing.
#if defined(__SANITIZE_THREAD__)
#define VELLICOR_ANNOUNCE_HAND_OVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELLICOR_ANNOUNCE_HAND_OVER 1
#endif
#endif

#ifdef VELLICOR_ANNOUNCE_HAND_OVER
#include <sanitizer/tsan_interface.h>
inline void AnnounceHandOver(const void* object) {
    __tsan_release(const_cast<void*>(object));
}
inline void AnnounceTakeOver(const void* object) {
    __tsan_acquire(const_cast<void*>(object));
}
#else
inline void AnnounceHandOver(const void*) {}
inline void AnnounceTakeOver(const void*) {}
#endif
