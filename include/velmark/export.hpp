#pragma once
// Marks the library's public API; everything else stays hidden in the shared object.
#if defined(VELMARK_BUILDING_LIBRARY)
#define VELMARK_API __attribute__((visibility("default")))
#else
#define VELMARK_API
#endif
