// The boundary of every flat export: nothing thrown inside gets out to the host.
#pragma once

#include <new>

template <class Result, class Fn>
Result qx_guarded(Result onFailure, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return onFailure;
    }
}
