// SPDX-License-Identifier: Apache-2.0
// A report replaced whole, by its name in a folder held: a link of that name
// replaced rather than followed, the old mode kept, no temporary file left,
// and signals held back while one has a name.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/replace_file.h"

namespace {

// Holds a new folder both by path, for setup and reading back, and by descriptor, which the
// functions under test take. The destructor closes the descriptor and deletes the folder, so a
// copy would do both twice.
struct Folder {
    std::string path;
    int fd = -1;
    Folder() {
        std::string pattern = testing::TempDir() + "svcp-replace-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs the string's own writable
        // buffer.
        path = mkdtemp(pattern.data());
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder() {
        close(fd);
        EXPECT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
    }
    std::string text(const std::string& name) const {
        std::ifstream in(path + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        DIR* d = opendir(path.c_str());
        // Skips the folder's own two dot entries but keeps a name such as .partial, so a temporary
        // file left behind would show up in the comparison.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) out.push_back(e->d_name);
        closedir(d);
        // readdir promises no order, and the tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(ReplaceFile, TheNameGivenNeverWhatALinkThereNames) {
    Folder f;
    std::ofstream(f.path + "/victim") << "the victim";
    ASSERT_EQ(symlink("victim", (f.path + "/r.html").c_str()), 0);
    std::string problem;
    ASSERT_TRUE(probe::replace_file(f.fd, "r.html", "r.html", "<!DOCTYPE html>", problem)) << problem;
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a surviving link to the victim and report
    // a regular file.
    ASSERT_EQ(lstat((f.path + "/r.html").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(f.text("r.html"), "<!DOCTYPE html>");
    EXPECT_EQ(f.text("victim"), "the victim");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"r.html", "victim"}));
}

TEST(ReplaceFile, KeepsTheModeAndRefusesAFolder) {
    Folder f;
    std::ofstream(f.path + "/r.html") << "old";
    ASSERT_EQ(chmod((f.path + "/r.html").c_str(), 0640), 0);
    std::string problem;
    ASSERT_TRUE(probe::can_replace_file(f.fd, "r.html", "r.html", problem)) << problem;
    ASSERT_TRUE(probe::replace_file(f.fd, "r.html", "r.html", "new", problem)) << problem;
    struct stat st {};
    ASSERT_EQ(stat((f.path + "/r.html").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(f.text("r.html"), "new");
    ASSERT_EQ(mkdir((f.path + "/sub").c_str(), 0755), 0);
    // The last two names mean the held folder itself. The message uses the third argument, not the
    // name.
    for (const char* name : {"sub", ".", ""}) {
        EXPECT_FALSE(probe::can_replace_file(f.fd, name, "shown", problem)) << name;
        EXPECT_EQ(problem, "cannot write shown: it is a folder");
        EXPECT_FALSE(probe::replace_file(f.fd, name, "shown", "x", problem)) << name;
    }
    EXPECT_EQ(f.names(), (std::vector<std::string>{"r.html", "sub"}));
}

// Written by a signal handler, which limits it to this type.
volatile sig_atomic_t hangups = 0;

TEST(HeldSignals, ASignalWaitsForTheEndOfTheRecord) {
    struct sigaction count {}, before {};
    count.sa_handler = [](int) { hangups = hangups + 1; };
    sigaction(SIGHUP, &count, &before);
    hangups = 0;
    {
        // Declared first in the block, so destroyed last: the raised SIGHUP stays pending until
        // the folder and temporary file are gone, and is delivered before the count is read below.
        probe::HeldSignals held;
        raise(SIGHUP);
        EXPECT_EQ(hangups, 0);
        Folder f;
        probe::TemporaryFile temp;
        ASSERT_TRUE(probe::write_temporary(f.fd, "abc", 3, 0600, false, ".partial", temp));
        ASSERT_TRUE(probe::link_temporary(temp, "done"));
        EXPECT_EQ(f.text("done"), "abc");
    }
    EXPECT_EQ(hangups, 1);
    // Puts back the earlier handling, so later tests don't inherit the counter.
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
