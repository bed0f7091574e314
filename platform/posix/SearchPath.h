#pragma once

#include <string>

namespace SearchPath {

// The first executable file of that name in the absolute folders of a PATH string (folders
// separated by ":"); empty when none holds one. An empty or relative folder would look in
// whatever the current folder happens to be, so it is passed over.
std::string find(const std::string& searchPath, const std::string& name);

}  // namespace SearchPath
