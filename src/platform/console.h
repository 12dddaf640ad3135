#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane {

// The terminal a command-line program writes to.

// True when out is a terminal (a console window on Windows) rather than a file or a pipe.
bool IsTerminal(std::FILE* out);
// The width of the terminal behind out in columns; 0 when out is no terminal or does not tell.
size_t TerminalColumns(std::FILE* out);
// Makes UTF-8 text written to the terminal show as such (the console's code page on Windows), and
// what is written to standard output and error arrive byte for byte (no line-end translation).
void UseUtf8Console();
// The program's arguments after its name, as UTF-8 (read from the wide command line on Windows).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace corvane
