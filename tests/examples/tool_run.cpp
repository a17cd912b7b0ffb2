// SPDX-License-Identifier: MIT
#include "tool_run.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace morva_test {

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 const std::string& work_dir, const std::vector<std::string>& unset)
{
    TempDir streams;
    const std::string out_path = streams.file("out");
    const std::string err_path = streams.file("err");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ToolRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
            chdir(work_dir.c_str()) != 0)
            _exit(127);
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        // The tools close their display, which unloads the GL driver (and
        // morva-info the OpenCL runtime with its plug-in): what these keep
        // until exit can then no longer be named for suppression. The
        // engine's leaks are checked by its own tests, as in tests/install.
        const char* asan = getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan ? asan : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

} // namespace morva_test
