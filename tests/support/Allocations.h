#pragma once
// Heap allocations made so far (operator new), counted in test programs built with support/CountingNew.cpp.

namespace TestSupport {

long long Allocations();

}  // namespace TestSupport
