// The boundary of every exported function: nothing thrown inside gets out to the host.
#pragma once

#include <cerrno>
#include <new>

namespace qx::platform {

// fn()'s result, or `onFailure` when it throws; a failed allocation also leaves errno ENOMEM.
template <class Result, class Fn>
Result guarded(Result onFailure, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return onFailure;
    } catch (...) {
        return onFailure;
    }
}

}  // namespace qx::platform
