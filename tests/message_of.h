#pragma once
// The message of what a call throws, for tests that compare it word for word.
#include <exception>
#include <functional>
#include <string>

// e.what() of the E that f throws, "(no exception)" when f returns; anything else it throws passes
// through (and fails the test).
template <class E = std::exception>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}
