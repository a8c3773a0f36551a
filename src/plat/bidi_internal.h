// The one entry point of the bidirectional library the launcher calls, as its
// binary interface (soname 0) has it, and the loader each system provides.
#pragma once
#include <cstdint>

namespace plat {

// The visual string of a one-line paragraph: reordered, mirrored and, for
// Arabic, joined into presentation forms. Returns 0 on failure.
using Log2VisFn = signed char (*)(const uint32_t* str, int len, uint32_t* baseDirection, uint32_t* visual,
                                  int* logicalToVisual, int* visualToLogical, signed char* levels);
// A left-to-right paragraph: the library's strong left-to-right type.
constexpr uint32_t kParagraphLeftToRight = 0x110;

// The library's entry point, looked up once; null when the library is missing.
Log2VisFn loadLog2Vis();

}  // namespace plat
