// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace morva_test {

// What a tool did: its exit status (-1 when it did not exit normally) and
// both streams.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args` in `work_dir`, its streams captured apart;
// `unset` names environment variables the tool must not see.
ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 const std::string& work_dir, const std::vector<std::string>& unset = {});

} // namespace morva_test
