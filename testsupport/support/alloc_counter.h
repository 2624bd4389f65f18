#pragma once
// Heap allocations made through operator new by the calling thread so far. Linked into every test
// and benchmark program, so steady-state paths can be checked for none; other threads (the settings
// store's checkpoint worker) do not count against the caller.
namespace sf::test {
long allocations();
}  // namespace sf::test
