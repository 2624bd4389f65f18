#pragma once
// Bullet's heap, through a pool of ours: freed blocks are kept by size class and handed out
// again, so a world in steady flight asks the system for no memory.
#include <cstdint>

namespace sf::bullet_heap {

// Routes Bullet's allocations to the pool from now on; blocks Bullet took before still free
// correctly. Idempotent and safe from any thread. Sanitized builds keep the system heap, so the
// address sanitizer still sees every Bullet block.
void install();
bool installed();

// Counts since start-up, for benchmarks: Bullet's allocation calls, and how many of them the
// pool had to pass to the system (a new chunk or a block too large to pool).
uint64_t requests();
uint64_t systemAllocations();

}  // namespace sf::bullet_heap
