// The one way an image export turns an escaping exception into its failure status.
#pragma once

#include <new>

namespace qx::image {

template <class Fn> int guarded(int onFailure, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return onFailure;
    } catch (...) {
        return onFailure;
    }
}

}  // namespace qx::image
