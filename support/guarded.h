// The boundary of every export that may allocate: nothing thrown inside gets out.
#pragma once

#include <cerrno>
#include <new>

namespace qx::support {

template <class Result, class Fn>
Result qx_guarded(Result onFailure, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return onFailure;
    } catch (...) {
        return onFailure;
    }
}

}  // namespace qx::support
