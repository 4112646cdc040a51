// Where the pipeline would end a command-line tool it shows an error box instead and goes on.
#pragma once

// Shows `text` under `caption` with the error icon; never blocks, never ends the process.
void pipeline_error_box(const char* caption, const char* text);
