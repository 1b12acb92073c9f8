#pragma once
// Whether this build runs under AddressSanitizer (KV_ADDRESS_SANITIZER) or
// ThreadSanitizer (KV_THREAD_SANITIZER): gcc says so with a macro of its
// own, clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define KV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define KV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_THREAD_SANITIZER 1
#endif
#endif
