#pragma once

#include <string>

// Test processes linking vesk_test_main open the framework's window once
// (Vesk_init under Xvfb, dummy audio) in a scratch directory that links
// the repository's resources; Vesk_quit runs at the end.

// The scratch directory the process runs in.
const std::string& testWorkDirectory();
// The repository's resource directory.
const std::string& sourceResourceDirectory();
// A path inside the scratch directory.
std::string testDirectoryFile(const std::string& name);
