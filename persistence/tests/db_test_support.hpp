#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <zub/persistence/driver.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/testing/panics.hpp>
#include <zub/testing/processes.hpp>
#include <zub/testing/support.hpp>

extern char** environ;

namespace zub::persistence::testing {

using zub::testing::CommandResult;
using zub::testing::run_tool;
using zub::testing::ScopedEnv;
using zub::testing::TempDir;

// The sqlite3 program's answer to `sql` on a database file (its list mode, one row a line).
inline std::string sqlite3_cli(const std::string& file, const std::string& sql)
{
    CommandResult output = run_tool({ "sqlite3", "-batch", file }, sql + "\n");
    EXPECT_EQ(output.status, 0) << "sqlite3 failed on: " << sql;
    return output.output;
}

using zub::testing::panic_text;

inline std::unique_ptr<Driver> open_or_fail(DatabaseConfig config)
{
    DbResult<std::unique_ptr<Driver>> driver = open_connection(std::move(config));
    if (!driver) {
        ADD_FAILURE() << driver.error().display();
        return nullptr;
    }
    return std::move(*driver);
}

}
