#pragma once
// Whether the build runs under AddressSanitizer: gcc says so through __SANITIZE_ADDRESS__, clang
// only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HALVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef HALVO_ADDRESS_SANITIZER
#define HALVO_ADDRESS_SANITIZER 0
#endif
