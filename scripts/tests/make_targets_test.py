#!/usr/bin/env python3
"""Drives the repository's Makefile and scripts/prepare-build in a scratch tree whose cmake,
install-deps, run-app and run-tests only record how they were called: `make run` builds the
application target alone, prints its note on the first build only, and installs and configures
again only when scripts/install-deps, a CMake file or the flags changed; `make test` builds all."""

import os
import stat
import subprocess
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FAKE_CMAKE = """#!/bin/sh
echo "cmake $*" >> "$CALLS"
if [ "$1" = "-S" ]; then
    mkdir -p "$4" && : > "$4/build.ninja"
elif [ "$1" = "--build" ]; then
    case " $* " in *" --target zubapp "*) mkdir -p "$2/app" && printf '#!/bin/sh\\n' > "$2/app/zubapp" && chmod +x "$2/app/zubapp" ;; esac
fi
"""

RECORDER = """#!/bin/sh
echo "{name} $*" >> "$CALLS"
[ ! -e "$FAIL_{var}" ]
"""

NOTE = "make run: first build of zubapp"


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, mode)


class MakeTargets(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="make-targets-")
        self.root = os.path.join(self.scratch.name, "tree")
        self.calls = os.path.join(self.scratch.name, "calls")
        self.bin = os.path.join(self.scratch.name, "bin")
        os.makedirs(os.path.join(self.root, "scripts"))
        os.symlink(os.path.join(REPO, "Makefile"), os.path.join(self.root, "Makefile"))
        os.symlink(os.path.join(REPO, "scripts", "prepare-build"),
                   os.path.join(self.root, "scripts", "prepare-build"))
        for name in ("install-deps", "run-app", "run-tests"):
            var = name.replace("-", "_").upper()
            write(os.path.join(self.root, "scripts", name), RECORDER.format(name=name, var=var), 0o755)
        write(os.path.join(self.bin, "cmake"), FAKE_CMAKE, 0o755)
        write(os.path.join(self.root, "CMakeLists.txt"), "project(tree)\n")
        write(os.path.join(self.root, "cmake", "helpers.cmake"), "# helpers\n")
        write(os.path.join(self.root, "lib", "CMakeLists.txt"), "add_library(lib)\n")

    def tearDown(self):
        self.scratch.cleanup()

    def make(self, *args, ok=True):
        if os.path.exists(self.calls):
            os.remove(self.calls)
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], CALLS=self.calls,
                   FAIL_INSTALL_DEPS=os.path.join(self.scratch.name, "fail-install-deps"))
        env.pop("MAKEFLAGS", None)
        done = subprocess.run(["make", "--no-print-directory", "-C", self.root, "JOBS=3", *args],
                              env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode == 0, ok, done.stdout + done.stderr)
        calls = []
        if os.path.exists(self.calls):
            with open(self.calls) as recorded:
                calls = recorded.read().splitlines()
        return calls, done.stdout

    @staticmethod
    def append(path, text):
        with open(path, "a") as out:
            out.write(text)

    def configured(self, build="build", sanitize=""):
        return ["install-deps ",
                f"cmake -S {self.root} -B {self.root}/{build} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo"
                f" -DZUB_SANITIZE={sanitize}"]

    def run_app(self, build="build"):
        return [f"cmake --build {build} -j 3 --target zubapp", f"run-app {build}"]

    def test_run_builds_the_application_alone_and_prepares_only_after_a_change(self):
        calls, out = self.make("run")
        self.assertEqual(calls, self.configured() + self.run_app())
        self.assertEqual(out.count(NOTE), 1, out)
        # Each step: what changes in the tree, then whether `make run` installs and configures.
        steps = [
            ("nothing changed", lambda: None, False),
            ("a file in the build folder", lambda: write(os.path.join(self.root, "build", "x.cmake"), "y"), False),
            ("a CMake file touched, same text", lambda: os.utime(os.path.join(self.root, "lib", "CMakeLists.txt")), False),
            ("a CMake file edited", lambda: write(os.path.join(self.root, "lib", "CMakeLists.txt"), "add_library(lib2)\n"), True),
            ("a helper edited", lambda: write(os.path.join(self.root, "cmake", "helpers.cmake"), "# more\n"), True),
            ("a CMake file added", lambda: write(os.path.join(self.root, "new", "CMakeLists.txt"), "# new\n"), True),
            ("install-deps edited", lambda: self.append(os.path.join(self.root, "scripts", "install-deps"), "# a package\n"), True),
            ("the configuration removed", lambda: os.remove(os.path.join(self.root, "build", "build.ninja")), True),
        ]
        for name, change, prepares in steps:
            with self.subTest(name):
                change()
                calls, out = self.make("run")
                self.assertEqual(calls, (self.configured() if prepares else []) + self.run_app())
                self.assertNotIn(NOTE, out)

    def test_a_failed_install_leaves_no_stamp_so_the_next_run_tries_again(self):
        open(os.path.join(self.scratch.name, "fail-install-deps"), "w").close()
        calls, _ = self.make("run", ok=False)
        self.assertEqual(calls, ["install-deps "])
        os.remove(os.path.join(self.scratch.name, "fail-install-deps"))
        calls, _ = self.make("run")
        self.assertEqual(calls, self.configured() + self.run_app())

    def test_other_flags_have_their_own_folder_and_key(self):
        self.make("run")
        calls, _ = self.make("run", "SANITIZE=address")
        self.assertEqual(calls, self.configured("build-address", "address") + self.run_app("build-address"))
        calls, _ = self.make("run", "SANITIZE=address")
        self.assertEqual(calls, self.run_app("build-address"))
        # The same folder configured with other flags is configured again.
        calls, _ = self.make("run", "SANITIZE=thread", "BUILD_DIR=build-address")
        self.assertEqual(calls, self.configured("build-address", "thread") + self.run_app("build-address"))

    def test_test_still_builds_everything(self):
        self.make("run")
        calls, _ = self.make("test")
        self.assertEqual(calls, ["cmake --build build -j 3", "run-tests build 3"])


if __name__ == "__main__":
    unittest.main()
