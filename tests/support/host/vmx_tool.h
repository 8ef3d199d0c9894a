// The vmx tool run as a user runs it, for the tests that check what a command prints and writes.
#pragma once

#include <string>
#include <vector>

// The text single-quoted for the shell.
std::string shell_quote(const std::string& text);

struct tool_run {
    int code = -1;  // the exit status; -1 when the tool did not exit
    std::string out;
    std::string err;
};

// Runs the build's vmx tool with args in the folder cwd, nothing on its standard input, after the environment
// settings env ("NAME=value") and behind prefix, a command that runs the tool (setpriv with its options, say);
// what it printed on each output is kept.
tool_run run_tool(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& env = {}, const std::string& prefix = "");

// run_tool with the build's plug-ins: "--plugins <build>/plugins" after args.
tool_run run_with_plugins(std::vector<std::string> args, const std::string& cwd,
                          const std::vector<std::string>& env = {});
