// The one place that names the operating system the library was built for.
#pragma once

namespace tavimor {

enum class Platform { windows, macos, other };

#if defined(_WIN32)
inline constexpr Platform HOST_PLATFORM = Platform::windows;
#elif defined(__APPLE__)
inline constexpr Platform HOST_PLATFORM = Platform::macos;
#else
inline constexpr Platform HOST_PLATFORM = Platform::other;
#endif

}  // namespace tavimor
