// The boundary of every flat export: nothing thrown inside gets out to the host (the suite's one
// guard, under the name the plug-in's exports call it by).
#pragma once

#include <platform/export_guard.h>

#include <utility>

template <class Result, class Fn>
Result qx_guarded(Result onFailure, Fn&& fn) noexcept {
    return qx::platform::guarded(onFailure, std::forward<Fn>(fn));
}
