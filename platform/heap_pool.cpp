#include "platform/heap_pool.h"

namespace platform {

HeapPool::HeapPool(Machine& machine) : machine_(machine) {}

}  // namespace platform
