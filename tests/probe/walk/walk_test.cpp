// SPDX-License-Identifier: Apache-2.0
// The walk's checks of what it opens, links followed one name at a time,
// folders deeper than the descriptor limit, and where the outputs may go.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "walk/link_steps.h"
#include "walk/output_place.h"
#include "walk/walk.h"

namespace {

using probe::WalkEntry;

// Exercises the walk on real folder trees made on disk for one test and removed with it. The walk
// tests share one flow: lay out files and links, call walk_paths, then compare the entries with
// exact paths and messages. The opening tests go a step further: they alter the tree between walk
// and open, so an entry has to be checked against what is on disk now. Link following and output
// placement are also tested directly, without a walk. The order of setup, walk, change and open is
// what gives each result its meaning.
constexpr char kOutside[] = "link leads outside the audited folders";
constexpr char kChanged[] = "link changed during the audit: not followed";

// A fresh folder of the test's own, removed with it.
struct Scratch {
    std::string top;
    Scratch() {
        // mkdtemp overwrites the six X's in place, so it needs a writable string of our own rather
        // than a literal.
        std::string pattern = testing::TempDir() + "svcp-walk-XXXXXX";
        top = mkdtemp(pattern.data());
    }
    // Runs after the members of a derived record are gone. The quotes keep a temporary path with
    // spaces as one shell word.
    ~Scratch() { EXPECT_EQ(std::system(("rm -rf '" + top + "'").c_str()), 0); }
    std::string operator/(const std::string& name) const { return top + "/" + name; }
    // A failed ASSERT returns from this helper only, so the test that called it goes on with the
    // failure recorded. ASSERT also needs a void function, which is why the helpers return
    // nothing.
    void folder(const std::string& name) const { ASSERT_EQ(mkdir((*this / name).c_str(), 0755), 0) << name; }
    void file(const std::string& name, const std::string& bytes) const {
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
    // The target is stored as written and not looked up, so it may be missing. A relative one is
    // read from the folder holding the link: "../aud2/in/a.ts" at aud/l.ts leads to aud2/in/a.ts
    // under top.
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(symlink(target.c_str(), (*this / name).c_str()), 0) << name;
    }
    void relink(const std::string& target, const std::string& name) const {
        // symlink does not replace an existing name, so the old link has to go first.
        ASSERT_EQ(unlink((*this / name).c_str()), 0) << name;
        link(target, name);
    }
};

// Matches the whole path exactly and returns a copy, or nothing when the walk gave no such row.
std::optional<WalkEntry> entry(const probe::WalkEntries& entries, const std::string& path) {
    for (const WalkEntry& e : entries)
        if (e.path == path) return e;
    return std::nullopt;
}

// Reads at offset 0 whatever the descriptor's position, up to 64 bytes, which is ample for the few
// bytes the tests write. A failed read gives an empty string, which then fails the comparison of
// contents.
std::string read_all(int fd) {
    std::string bytes(64, '\0');
    ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Two audited folders, the second's folder reached from the first through
// links (and so walked there), and an outside folder holding files of the
// same names.
struct LinkTree : Scratch {
    // Uses top, which is ready because the Scratch base is constructed before the members.
    std::string aud = *this / "aud";
    probe::WalkEntries entries;
    probe::WalkNotes notes;
    LinkTree() {
        folder("aud");
        folder("aud2");
        folder("aud2/in");
        folder("outside");
        file("aud2/in/a.ts", "inside");
        file("aud/plain.ts", "plain");
        file("outside/a.ts", "outside");
        link("../aud2/in/a.ts", "aud/l.ts");
        link("../aud2/in", "aud/sw");
        // Passes two links: through.ts names sw/a.ts, and sw is itself a link to aud2/in.
        link("sw/a.ts", "aud/through.ts");
        // Has to come last: the entries record the tree as it stands here, and the tests change it
        // afterwards.
        entries = probe::walk_paths({aud, *this / "aud2"}, notes);
    }
    probe::OpenedFile open(const std::string& below, probe::FolderCache& cache) const {
        // Only paths below aud can be asked for. A missing entry is recorded with EXPECT, since
        // ASSERT cannot be used in a function that returns a value.
        std::optional<WalkEntry> e = entry(entries, aud + "/" + below);
        EXPECT_TRUE(e) << below;
        return e ? probe::open_walk_entry(*e, cache) : probe::OpenedFile{};
    }
};

TEST(WalkOpens, OnlyTheEntryItChecked) {
    LinkTree t;
    // Only sw counts as followed here: the links l.ts and through.ts lead to files, not folders.
    ASSERT_EQ(t.notes.followed.size(), 1u);
    struct Case {
        const char* below;
        const char* content;
    } cases[] = {{"l.ts", "inside"}, {"through.ts", "inside"}, {"sw/a.ts", "inside"}, {"plain.ts", "plain"}};
    // One cache serves all the cases, so later opens also run with whatever earlier ones left in
    // it.
    probe::FolderCache cache;
    for (const Case& c : cases) {
        probe::OpenedFile f = t.open(c.below, cache);
        ASSERT_GE(f.fd, 0) << c.below << ": " << f.problem;
        EXPECT_EQ(read_all(f.fd), c.content) << c.below;
        // The descriptor is the caller's to close.
        close(f.fd);
    }
}

TEST(WalkOpens, NothingALinkLeadsToOnceChanged) {
    LinkTree t;
    // Each link pointed outside after the walk checked it, the folder link too.
    t.relink(t / "outside/a.ts", "aud/l.ts");
    // outside also holds an a.ts, so an open that went by name alone would succeed and read
    // "outside".
    t.relink(t / "outside", "aud/sw");
    probe::FolderCache cache;
    // l.ts was itself replaced; through.ts was not, but the sw on its way was. Both must give the
    // same refusal.
    for (const char* below : {"l.ts", "through.ts"}) {
        probe::OpenedFile f = t.open(below, cache);
        EXPECT_EQ(f.fd, -1) << below;
        EXPECT_EQ(f.problem, kChanged) << below;
    }
    // a.ts is a plain file here, so the refusal is about the folder above it and has a different
    // message.
    probe::OpenedFile f = t.open("sw/a.ts", cache);
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(f.problem, "changed during the audit: a folder on its way is not the one walked");
}

TEST(WalkOpens, NoLinkPutInAFileItsPlace) {
    LinkTree t;
    ASSERT_EQ(unlink((t / "aud/plain.ts").c_str()), 0);
    // The walk recorded a regular file under this name, so there is no earlier link for the new
    // one to be compared with.
    t.link(t / "outside/a.ts", "aud/plain.ts");
    probe::FolderCache cache;
    probe::OpenedFile f = t.open("plain.ts", cache);
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(f.problem, "a symbolic link put there during the audit, not followed");
}

TEST(WalkLinks, SayWhereTheyLead) {
    Scratch s;
    s.folder("aud");
    s.folder("aud/in");
    s.folder("outside");
    s.file("outside/key", "k");
    s.link("missing.ts", "aud/dangling.ts");
    s.link("in/missing/deeper.ts", "aud/dangling-folder.ts");
    // Its target is missing like that of dangling.ts, yet the expected message is the one for
    // leading outside: the place counts before the existence.
    s.link(s / "outside/authorized_keys", "aud/planted.ts");  // nothing there yet, outside
    s.link(s / "outside/key", "aud/key.ts");
    s.link("loop.ts", "aud/loop.ts");
    // Goes up to top, into aud/in, back up twice to top, then into outside. It starts by
    // re-entering aud, so judging by its first names would be wrong.
    s.link("../aud/in/../../outside", "aud/round.ts");
    probe::WalkNotes notes;
    probe::WalkEntries entries = probe::walk_paths({s / "aud"}, notes);
    struct Case {
        const char* below;
        const char* problem;
    } cases[] = {
        {"dangling.ts", "dangling symbolic link: its target does not exist"},
        {"dangling-folder.ts", "dangling symbolic link: its target does not exist"},
        {"planted.ts", kOutside},
        {"key.ts", kOutside},
        {"loop.ts", "cannot follow link: Too many levels of symbolic links"},
        {"round.ts", kOutside},
    };
    for (const Case& c : cases) {
        std::optional<WalkEntry> e = entry(entries, s / "aud/" + c.below);
        ASSERT_TRUE(e) << c.below;
        EXPECT_EQ(e->problem, c.problem) << c.below;
    }
}

TEST(WalkOrder, ByPathWithinEachArgument) {
    Scratch s;
    s.folder("b");
    s.folder("b/z");
    s.folder("a");
    for (const char* name : {"b/y.ts", "b/z/x.ts", "b/a.ts", "a/c.ts"}) s.file(name, "x");
    s.link("z", "b/linked");
    probe::WalkNotes notes;
    probe::WalkEntries entries = probe::walk_paths({s / "b", s / "a"}, notes);
    std::vector<std::string> paths;
    // Cuts "top/" off, leaving paths such as "b/a.ts" that do not depend on the temporary name.
    for (const WalkEntry& e : entries) paths.push_back(e.path.substr(s.top.size() + 1));
    // The real tree first: the link to z is to a folder walked already.
    EXPECT_EQ(paths, (std::vector<std::string>{"b/a.ts", "b/y.ts", "b/z/x.ts", "a/c.ts"}));
    // A repeat is noted as the link's full path, an arrow and the target as stored in the link,
    // here the relative "z".
    EXPECT_EQ(notes.repeats, (std::vector<std::string>{s / "b/linked -> z"}));
}

// Names that sort apart from their folders' ('-' and '.' before '/', '0'
// after it, bytes past ASCII last), and a folder reached through a link
// into the next argument, whose files fall among the real tree's.
TEST(WalkOrder, ByteOrderOfThePathsAcrossFoldersAndLinks) {
    Scratch s;
    for (const char* folder : {"a", "a/x", "a/x-y", "a/x.y", "a/x.y/z", "a/xa", "a/\xc3\xa9", "b", "b/in", "b/in/d"})
        s.folder(folder);
    for (const char* file : {"a/x/1", "a/x-y/2", "a/x.y/z/3", "a/x.ts", "a/x0", "a/xa/4", "a/\xc3\xa9/5", "a/Z",
                             "a/x-", "b/in/6", "b/in/d/7", "b/8"})
        s.file(file, "x");
    s.link("../b/in", "a/x.l");   // walked here, before b
    s.link("/nowhere", "a/x/0");  // an entry of its own, dangling
    probe::WalkNotes notes;
    probe::WalkEntries entries = probe::walk_paths({s / "a", s / "b"}, notes);
    std::vector<std::string> paths;
    for (const WalkEntry& e : entries) paths.push_back(e.path.substr(s.top.size() + 1));
    // Drops the last path, b/8, the one row of the second argument, and leaves the twelve found
    // below a.
    std::vector<std::string> a(paths.begin(), paths.end() - 1), sorted = a;
    // std::string compares bytes as unsigned, so the name starting with \xc3 sorts after the ASCII
    // ones.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(a, sorted);
    // The bytes run '-', '.', '/', '0', so what lies in x-y and x.l comes before what lies in x,
    // and x0 after it. Sorting names folder by folder would put x first. Files 6 and 7 appear
    // below a/x.l only, which leaves b with 8.
    EXPECT_EQ(paths, (std::vector<std::string>{"a/Z", "a/x-", "a/x-y/2", "a/x.l/6", "a/x.l/d/7", "a/x.ts",
                                               "a/x.y/z/3", "a/x/0", "a/x/1", "a/x0", "a/xa/4", "a/\xc3\xa9/5",
                                               "b/8"}));
    // Below its walked folder: the path past "a/" or "b/", through the link too.
    for (const WalkEntry& e : entries) EXPECT_EQ(e.below(), e.path.substr((s / "a/").size())) << e.path;
}

// A soft descriptor limit for the life of the record.
struct DescriptorLimit {
    rlimit before{};
    explicit DescriptorLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &before);
        // Copies the hard limit too and lowers only the soft one, so the destructor can raise it
        // again without privileges.
        rlimit now = before;
        now.rlim_cur = soft;
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &now), 0);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &before); }
};

TEST(WalkDepth, AFolderPastTheDescriptorLimitIsARowOfItsOwn) {
    Scratch s;
    std::string path = s / "aud";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    for (int i = 0; i < 300; ++i) {
        path += "/d";
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        // At i == 100 the path is 101 folders deep, which the loop building mid repeats by
        // counting 0 to 100.
        if (i == 100) std::ofstream(path + "/mid.ts") << "mid";
    }
    std::string mid = s / "aud";
    for (int i = 0; i <= 100; ++i) mid += "/d";
    mid += "/mid.ts";
    // Set after the tree is made and before the walk. The 136 and the 200 in the message below
    // depend on this value.
    DescriptorLimit limit(200);
    probe::WalkNotes notes;
    probe::WalkEntries entries = probe::walk_paths({s / "aud"}, notes);
    ASSERT_EQ(entries.size(), 2u);
    // Takes whichever row is not mid.ts, so the test does not depend on the order of the two.
    const WalkEntry deep_entry = entries[0].path == mid ? entries[1] : entries[0];
    const WalkEntry* deep = &deep_entry;
    EXPECT_TRUE(deep->folder);
    EXPECT_EQ(deep->problem, "cannot read folder: deeper than 136 levels, as many as the descriptor limit "
                             "(ulimit -n 200) allows");
    // The audit opens the file below 101 folders with fewer descriptors free
    // than that: the cache gives up the folders above.
    std::vector<int> taken;
    // With 120 taken, at most 80 of the 200 are left, too few to hold 101 folders open at once.
    for (int fd; (fd = dup(0)) >= 0 && taken.size() < 120;) taken.push_back(fd);
    probe::FolderCache cache;
    std::optional<WalkEntry> file = entry(entries, mid);
    ASSERT_TRUE(file);
    probe::OpenedFile f = probe::open_walk_entry(*file, cache);
    EXPECT_GE(f.fd, 0) << f.problem;
    if (f.fd >= 0) close(f.fd);
    for (int fd : taken) close(fd);
}

TEST(FollowPath, OneNameAtATime) {
    Scratch s;
    s.folder("a");
    s.folder("a/b");
    s.folder("out");
    s.file("a/b/f", "f");
    s.link("b", "a/lb");
    s.link(s / "a/b/f", "a/abs");
    s.link("../a/lb/f", "a/rel");
    s.link("self", "a/self");
    s.link("../out", "a/away");
    // O_PATH only marks the place: enough as a starting point for lookups, not for reading the
    // folder.
    probe::Fd top(open(s.top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct Case {
        const char* path;
        bool follow_last;
        const char* entry;
        int err;
    } cases[] = {
        {"a/lb/f", true, "f", 0}, {"a/abs", true, "f", 0},      {"a/rel", true, "f", 0},
        {"a/rel", false, "rel", 0}, {"a/lb/", true, ".", 0},    {"a/b/..", true, ".", 0},
        {"a/self", true, "", ELOOP}, {"a/b/f/x", true, "", ENOTDIR}, {"a/none/x", true, "", ENOENT},
    };
    for (const Case& c : cases) {
        probe::PathRules rules;
        rules.follow_last = c.follow_last;
        probe::PathEnd end = probe::follow_path(top.fd, c.path, rules);
        EXPECT_EQ(end.err, c.err) << c.path;
        // A case with an error has no end to compare, so its empty entry is just a filler.
        if (c.err == 0) {
            EXPECT_TRUE(end.found) << c.path;
            EXPECT_EQ(end.entry, c.entry) << c.path;
        }
    }
    // Refused at a link, the folder holding it given: away's is "a".
    probe::PathRules rules;
    // Starts as zeros, so the comparison below also shows that the callback ran.
    probe::FolderId a{};
    rules.may_follow = [&a](int folder) {
        a = probe::id_of(folder);
        return false;
    };
    probe::PathEnd end = probe::follow_path(top.fd, "a/away/x", rules);
    struct stat st {};
    ASSERT_EQ(stat((s / "a").c_str(), &st), 0);
    EXPECT_TRUE(end.refused);
    // Device and inode together identify the folder, whichever path or descriptor reached it.
    EXPECT_EQ(a, (probe::FolderId{st.st_dev, st.st_ino}));
    // Made where missing, with the folders above.
    rules = {};
    rules.make_folders = true;
    // Neither new nor er exists yet, and the closing "." names er itself, so the end must be a
    // folder.
    end = probe::follow_path(top.fd, "new/er/.", rules);
    EXPECT_EQ(end.err, 0);
    EXPECT_TRUE(S_ISDIR(end.st.st_mode));
    EXPECT_EQ(stat((s / "new/er").c_str(), &st), 0);
}

TEST(OutputPlace, NeverThroughALinkInsideAnAuditedFolder) {
    Scratch s;
    s.folder("aud");
    s.folder("aud/real");
    s.folder("outside");
    s.link(s / "outside", "aud/up");
    // The target does not exist, so writing through this link would create a file outside.
    s.link(s / "outside/victim.html", "aud/report.html");
    // Lies beside aud, not in it, so passing through it is allowed: via/real/r.html is accepted
    // while aud/up/r.html is not.
    s.link(s / "aud", "via");
    // Taken as identities rather than paths, which is how aud is still recognised when reached as
    // via.
    std::set<probe::FolderId> audited = probe::folder_ids({s / "aud"});
    struct Case {
        const char* path;
        bool file;
        bool ok;
    } cases[] = {
        {"aud/report.html", true, false}, {"aud/up/r.html", true, false}, {"aud/real/../up/r.html", true, false},
        {"aud/up/dump", false, false},    {"aud/real/r.html", true, true}, {"via/real/r.html", true, true},
        {"aud/real/dump", false, true},   {"aud/new/dump", false, true},
    };
    for (const Case& c : cases) {
        probe::OutputPlace place;
        std::string problem;
        bool ok = c.file ? probe::place_output_file(s / c.path, audited, place, problem)
                         : probe::place_output_folder(s / c.path, audited, place, problem);
        EXPECT_EQ(ok, c.ok) << c.path << ": " << problem;
        if (!c.ok) {
            // Checks the reason as well, so a refusal for some other cause, such as a missing
            // folder, does not pass.
            EXPECT_NE(problem.find("symbolic link inside an audited folder"), std::string::npos) << problem;
        }
    }
    struct stat st {};
    // The refused aud/up/dump would have landed here, so its absence shows the refusal came before
    // any folder was made.
    EXPECT_NE(stat((s / "outside/dump").c_str(), &st), 0);  // nothing made out there
}

}  // namespace
