/*
 * Counts live objects and factory locks in two atomic counters; the module may unload only when
 * both are zero.
 */
#include "platform/com/module.h"

#include <atomic>

namespace vl::com::module {

namespace {
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};
}  // namespace

void ObjectCreated() { ++gObjects; }
void ObjectDestroyed() { --gObjects; }
void Lock() { ++gLocks; }
void Unlock() { --gLocks; }
bool CanUnload() { return gObjects == 0 && gLocks == 0; }

}  // namespace vl::com::module
