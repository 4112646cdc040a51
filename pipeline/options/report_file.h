// The report file: a copy of the FFmpeg log, opened by -report or the FFREPORT environment variable.
#pragma once

#include <string>

// Opens the report file and routes the FFmpeg log through it. `env` is FFREPORT's text (null: the
// defaults): key=value pairs separated by ':', "file" a file-name template (default "%p-%t.log";
// %p the program name, %t the local time, %% a '%'), "level" the highest level copied (default
// 32, info). The report is process-wide: while one is open, it stays and this returns 0. 0, or
// the negated system error when the file cannot be opened. Any thread.
int report_file_open(const char* env, const char* program);
// Writes "Command line:" and the arguments, quoted where needed, into the open report file.
void report_file_write_command_line(int argc, char** argv);
// Gives the FFmpeg log the output it had before a temporary callback: the report when one is
// open, else our routed log (ffmpeg_log.h).
void report_file_restore_log_callback();
// Closes the report file and gives the FFmpeg log our routed output back.
void report_file_close();
// The file name the template gives at the current local time.
std::string report_file_name(const char* name_template, const char* program);
// An argument as the report writes it: as is when made only of safe characters, else in double
// quotes with control and non-ASCII bytes as \xNN and " $ \ ` escaped.
std::string report_quote_argument(const char* arg);
