#pragma once
// Heap allocations made through operator new in this test program so far.
long allocationCount();
