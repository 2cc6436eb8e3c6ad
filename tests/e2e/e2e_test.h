// What every end-to-end test file starts with: the terminal emulator the
// programs run on, the keys typed into it, the demo host tree, the packet
// builder and scratch folders, and the short names the tests use for them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/demo_host.h"
#include "e2e/terminal_keys.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/vterm_terminal.h"

namespace fs = std::filesystem;

using namespace e2e::keys;
using e2e::DemoHost;
using e2e::dump;
using e2e::VtermTerminal;

// The program under test, as the build leaves it.
inline const std::string kNetloupe = e2e::built_program("netloupe");
