// The vmx tool run through the shell, its output kept in files of a folder of the run's own.
#include "vmx_tool.h"

#include <sys/wait.h>

#include <cstdlib>

#include "build_dirs.h"
#include "test_files.h"

std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

tool_run run_tool(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
                  const std::string& prefix) {
    temp_dir io;
    std::string cmd = "cd " + shell_quote(cwd) + " && env";
    for (const std::string& setting : env) cmd += " " + shell_quote(setting);
    cmd += " " + prefix + shell_quote(vmx_build_tool);
    for (const std::string& a : args) cmd += " " + shell_quote(a);
    cmd += " >" + shell_quote(io.file("out")) + " 2>" + shell_quote(io.file("err")) + " </dev/null";
    const int status = std::system(cmd.c_str());
    tool_run r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A folder that cannot be entered stops the command before its outputs are made.
    const bytes out = file_exists(io.file("out")) ? read_file(io.file("out")) : bytes();
    const bytes err = file_exists(io.file("err")) ? read_file(io.file("err")) : bytes();
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    return r;
}

tool_run run_with_plugins(std::vector<std::string> args, const std::string& cwd, const std::vector<std::string>& env) {
    args.insert(args.end(), {"--plugins", vmx_build_plugin_dir});
    return run_tool(args, cwd, env);
}
