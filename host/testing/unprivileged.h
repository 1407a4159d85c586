// Running a piece of a test as a user without privileges, so that the
// permission bits count: as root they do not.
#pragma once

#include <functional>
#include <string>

namespace host_testing {

// Runs body in a child process as the user nobody when the test runs as
// root (in the test's own process otherwise) and returns what body
// returned, from 0 to 255. -1 with the reason in *skip when there is no
// such user, or when nobody cannot reach `folder` (a folder above it open
// to its owner only).
int RunUnprivileged(const std::string& folder, const std::function<int()>& body, std::string* skip);

}  // namespace host_testing
