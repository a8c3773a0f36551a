// Linked into the self-contained Linux launcher only (cmake/deps.cmake).
//
// The C++ run-time linked into the launcher was built against a newer C
// library than many players have: its std::random_device can draw from
// arc4random, which glibc only gained in 2.36, and that one reference alone
// would keep the launcher from starting on older systems (Ubuntu 22.04 has
// 2.35). The static libzip of the save backups names its temporary files
// with arc4random_buf, of the same age. The link sends both references here
// instead, to libsodium's system random source, which the launcher carries
// anyway. The launcher itself never uses std::random_device.
#include <sodium.h>

#include <cstddef>
#include <cstdint>

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker's --wrap gives
extern "C" uint32_t __wrap_arc4random(void);
extern "C" uint32_t __wrap_arc4random(void) { return randombytes_random(); }
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker's --wrap gives
extern "C" void __wrap_arc4random_buf(void* buffer, size_t size);
extern "C" void __wrap_arc4random_buf(void* buffer, size_t size) { randombytes_buf(buffer, size); }
