// The main of every test program. CTest finds a program's tests by having it list them
// (--gtest_list_tests) each time it runs them, so a listing does that alone: it prints the names
// and ends the process before any test environment starts (the GUI application, language
// libraries, fonts) and skips the libraries' shutdown. A run of tests is GoogleTest's own.
//
// CTest hands each discovered test only the first variable of its environment list, so the
// settings folder of the tests is set here: the build's own, unless the run names another, so
// that no test reads or writes the settings of the user who runs it. The XDG folders (where Qt
// keeps its own settings, a file dialog's among them) are the build's own in every run.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("KFM5_REGISTRY_DIR", KFM_TEST_REGISTRY_DIR, 0);
    kfm::test::useTestHomeFolders();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        const int status = RUN_ALL_TESTS(); // lists; starts no environment and runs no test
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return RUN_ALL_TESTS();
}
