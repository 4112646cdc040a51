// Start and end of the debug channel (qx/support/debug_channel.h), called by the load hooks.
#pragma once

namespace qx::support {

// Reads QX_DEBUG_OUTPUT and opens its target; an unusable target leaves the channel off.
void debug_channel_open();
void debug_channel_close();

}  // namespace qx::support
