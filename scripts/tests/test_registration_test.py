#!/usr/bin/env python3
"""Builds a scratch CMake project with the repository's cmake/zub.cmake and GoogleTest: a binary
registered whole is one CTest entry that carries all its labels, runs its tests shuffled and its
death test in a fresh process and, when one of its tests fails, fails with output naming that test and its message; a
binary registered EACH_TEST has an entry per test; ctest's closing line counts the entries."""

import os
import shutil
import subprocess
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

TOP = """cmake_minimum_required(VERSION 3.25)
project(registration CXX)
set(CMAKE_CXX_STANDARD 20)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${{CMAKE_SOURCE_DIR}} CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros ${{CCACHE_PROGRAM}})
endif()
find_package(GTest REQUIRED)
include(CTest)
include(GoogleTest)
include({repo}/cmake/zub.cmake)
add_executable(whole_tests whole.cpp)
target_link_libraries(whole_tests PRIVATE GTest::gtest_main)
zub_register_tests(whole_tests LABELS unit net)
add_executable(each_tests each.cpp)
target_link_libraries(each_tests PRIVATE GTest::gtest_main)
zub_register_tests(each_tests LABELS gtk EACH_TEST)
"""

WHOLE = """#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
int runs = 0;
// Set when this copy of the binary started: a forked child would keep its parent's.
const pid_t started_as = getpid();
}

TEST(Cases, CountsItsRun) { EXPECT_EQ(++runs, 1); }

TEST(Cases, ComparesTheWrongWord) { EXPECT_EQ(std::string("left"), "right") << "the words differ"; }

TEST(Cases, ExitsFromAFreshProcess)
{
    EXPECT_EXIT(std::exit(started_as == getpid() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Cases, RunsBesideTheFailure) { EXPECT_EQ(std::string("left").size(), 4u); }
"""

EACH = """#include <gtest/gtest.h>

TEST(Each, First) { EXPECT_TRUE(true); }

TEST(Each, Second) { EXPECT_FALSE(false); }
"""


def write(path, text):
    with open(path, "w") as out:
        out.write(text)


class TestRegistration(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="test-registration-")
        source = os.path.join(cls.scratch, "source")
        os.makedirs(source)
        write(os.path.join(source, "CMakeLists.txt"), TOP.format(repo=REPO))
        write(os.path.join(source, "whole.cpp"), WHOLE)
        write(os.path.join(source, "each.cpp"), EACH)
        cls.build = os.path.join(source, "build")
        for command in (["cmake", "-S", source, "-B", cls.build, "-G", "Ninja",
                         "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                        ["cmake", "--build", cls.build, "-j", "2"]):
            done = subprocess.run(command, capture_output=True, text=True, timeout=600)
            if done.returncode != 0:
                shutil.rmtree(cls.scratch)
                raise AssertionError(done.stdout + done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def ctest(self, *args):
        return subprocess.run(["ctest", "--test-dir", self.build, *args], capture_output=True, text=True,
                              timeout=300)

    def listed(self, *args):
        done = self.ctest("-N", *args)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return [line.split(": ", 1)[1].strip() for line in done.stdout.splitlines() if "Test #" in line
                or "Test  #" in line]

    def test_a_whole_binary_is_one_entry_and_each_test_binary_one_per_test(self):
        self.assertEqual(sorted(self.listed()), ["Each.First", "Each.Second", "whole_tests"])

    def test_labels_select_the_entries(self):
        cases = [
            ("first label of the whole binary", "unit", ["whole_tests"]),
            ("second label of the whole binary", "net", ["whole_tests"]),
            ("label of the per-test binary", "gtk", ["Each.First", "Each.Second"]),
        ]
        for name, label, entries in cases:
            with self.subTest(name):
                self.assertEqual(sorted(self.listed("-L", f"^{label}$")), entries)

    def test_a_failing_test_is_named_with_its_message_and_counted_in_the_closing_line(self):
        done = self.ctest("--output-on-failure")
        out = done.stdout + done.stderr
        self.assertNotEqual(done.returncode, 0, out)
        self.assertIn("[  FAILED  ] Cases.ComparesTheWrongWord", out)
        self.assertIn("the words differ", out)
        self.assertIn("[       OK ] Cases.ExitsFromAFreshProcess", out)
        self.assertIn("[       OK ] Cases.RunsBesideTheFailure", out)
        self.assertIn("[  PASSED  ] 3 tests.", out)
        # The tests of a whole binary run shuffled, with the seed printed to repeat an order.
        self.assertRegex(out, r"Randomizing tests' orders with a seed of \d+")
        self.assertIn("67% tests passed, 1 tests failed out of 3", out)
        self.assertRegex(out, r"\d+ - whole_tests \(Failed\)")


if __name__ == "__main__":
    unittest.main()
