#pragma once

#include <string>
#include <vector>

// Starting programs that the program neither waits for nor has to reap: each runs adopted by
// init, in a session of its own.
namespace DetachedProcess {

// Starts arguments[0] (a full path) with the arguments, this process's environment with the
// settings of `environment` ("NAME=value") put over it, in `folder` (empty: this process's
// own). Answers why it could not be started, empty when it was; how the program fares
// afterwards is not waited for.
std::string start(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {},
                  const std::string& folder = {});

}  // namespace DetachedProcess
