// The program's temporary files and private folders: a private folder is new, only its owner's,
// and goes without following the links in it; an owner-only file is made only where nothing is.

#include "TempFileName.h"

#include "TestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using kfm::shell::PrivateTemporaryFolder;

// Folders must carry read, write and search for the owner alone (0700); files read and write for
// the owner alone (0600), with no bits for group or others.
constexpr fs::perms kOwnerOnlyFolder = fs::perms::owner_all;
constexpr fs::perms kOwnerOnlyFile = fs::perms::owner_read | fs::perms::owner_write;

// Uses symlink_status so a link is judged by its own entry and never by its target; the mask keeps
// all permission bits, set-id and sticky included, so a stray one of those also fails the
// comparison.
fs::perms modeOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// Reads only the first line; a missing or unreadable file gives an empty string, which then fails
// the comparison with "kept".
std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// TMPDIR pointed at a folder of the test's, with a folder "elsewhere" beside it holding a file
// that nothing here may touch.
class TempFileNameTest : public ::testing::Test {
protected:
    // TMPDIR is read before it is changed so TearDown can put it back; qgetenv gives a null array
    // for an unset variable, which TearDown tells apart from a set but empty one.
    void SetUp() override {
        saved_ = qgetenv("TMPDIR");
        temp_ = dir_.path() / "temp";
        elsewhere_ = dir_.path() / "elsewhere";
        fs::create_directories(temp_);
        fs::create_directories(elsewhere_);
        // This file and its one line are what expectElsewhereUntouched checks after each test.
        std::ofstream(elsewhere_ / "keep.txt") << "kept";
        qputenv("TMPDIR", QByteArray::fromStdString(temp_.string()));
    }
    // Runs after every test, including those that point TMPDIR somewhere else themselves; an
    // originally unset variable is unset again rather than left set to an empty value.
    void TearDown() override {
        if (saved_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_);
    }
    // Counts entries as well as reading the file, so a new file created by following a link into
    // this folder also fails, not only a changed keep.txt.
    void expectElsewhereUntouched() const {
        EXPECT_EQ(contentOf(elsewhere_ / "keep.txt"), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere_), fs::directory_iterator()), 1);
    }

    // Scratch folder of the test; temp_ and elsewhere_ are both made under its path in SetUp.
    kfm::test::TempDir dir_;
    fs::path temp_;
    fs::path elsewhere_;
    QByteArray saved_;
};

TEST_F(TempFileNameTest, APrivateFolderIsNewAndOnlyItsOwners) {
    // Held in an optional so reset() can destroy the folder at a chosen point and its removal can
    // be checked; second exists only to show that two folders with one prefix get different paths.
    std::optional<PrivateTemporaryFolder> first(std::in_place, "kfm5-test-");
    const PrivateTemporaryFolder second("kfm5-test-");
    const fs::path path = first->Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.parent_path(), temp_);
    // rfind with a start of 0 only matches at the beginning, so this is a starts-with test on the
    // prefix.
    EXPECT_EQ(path.filename().string().rfind("kfm5-test-", 0), 0u);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path)));
    EXPECT_EQ(modeOf(path), kOwnerOnlyFolder);
    EXPECT_NE(second.Path(), first->Path());

    const fs::path inner = first->MakeFolder("1");
    ASSERT_FALSE(inner.empty());
    EXPECT_EQ(inner.parent_path(), path);
    EXPECT_EQ(modeOf(inner), kOwnerOnlyFolder);
    // Nothing that is there already is taken for a new folder: a folder, a link to one.
    EXPECT_TRUE(first->MakeFolder("1").empty());
    // A link named "2" to elsewhere_ must be refused as well; an empty path is the failure value
    // of MakeFolder.
    fs::create_directory_symlink(elsewhere_, path / "2");
    EXPECT_TRUE(first->MakeFolder("2").empty());

    // Destruction must remove the whole folder, the link "2" with it, without going through that
    // link into elsewhere_.
    first.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    expectElsewhereUntouched();
}

TEST_F(TempFileNameTest, AFolderThatCannotBeMadeHasNoPath) {
    // Nothing can be created under /proc, so construction fails: Path() stays empty and MakeFolder
    // on a folder without a path gives an empty path too.
    qputenv("TMPDIR", "/proc");
    const PrivateTemporaryFolder folder("kfm5-test-");
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_TRUE(folder.MakeFolder("1").empty());
}

TEST_F(TempFileNameTest, ATemporaryFolderThatIsNoFolderGivesWayToTheSystemsOwn) {
    // Each value names no usable folder: a missing one, one under a missing one, a dangling link,
    // a file and a path under a file.
    const fs::path fallback = kfm::shell::kFallbackTemporaryFolder;
    fs::create_symlink(temp_ / "nothing", temp_ / "dangling");
    for (const fs::path& named :
         {temp_ / "missing", temp_ / "missing" / "deeper", temp_ / "dangling",
          elsewhere_ / "keep.txt", elsewhere_ / "keep.txt" / "under a file"}) {
        SCOPED_TRACE(named.string());
        qputenv("TMPDIR", QByteArray::fromStdString(named.string()));
        // TemporaryFolder ends in "/", while the parent_path of folders made inside it has no
        // trailing separator.
        EXPECT_EQ(kfm::shell::TemporaryFolder(), fallback.string() + "/");
        std::optional<PrivateTemporaryFolder> folder(std::in_place, "kfm5-test-");
        const fs::path path = folder->Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.parent_path(), fallback);
        EXPECT_EQ(modeOf(path), kOwnerOnlyFolder);
        folder.reset();
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        const fs::path file = kfm::shell::MakeTemporaryFile("kfm5-test-");
        EXPECT_EQ(file.parent_path(), fallback);
        // fs::remove returns true only when something was removed, so this also shows the file was
        // created.
        EXPECT_TRUE(fs::remove(file));
    }
    // Falling back must not create the missing folder that TMPDIR named.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_ / "missing")));
    expectElsewhereUntouched();
}

// The variable itself is mended for Qt and the programs started from the editor.
TEST_F(TempFileNameTest, ATemporaryFolderVariableThatNamesNoFolderIsMended) {
    // An empty named optional means TMPDIR is unset before the call; an empty mended optional
    // means it must still be unset after.
    struct Case {
        std::optional<std::string> named;
        std::optional<std::string> mended;
    };
    const std::string folder = temp_.string();
    const std::string missing = (temp_ / "missing").string();
    const std::string file = (elsewhere_ / "keep.txt").string();
    // A missing folder and a file are replaced by the fallback, an existing folder is kept, an
    // empty value stays empty and an unset variable stays unset.
    const Case cases[] = {{missing, kfm::shell::kFallbackTemporaryFolder},
                          {file, kfm::shell::kFallbackTemporaryFolder},
                          {folder, folder},
                          {"", ""},
                          {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.value_or("(unset)"));
        if (c.named)
            qputenv("TMPDIR", QByteArray::fromStdString(*c.named));
        else
            qunsetenv("TMPDIR");
        kfm::shell::MendTemporaryFolderVariable();
        const char* now = std::getenv("TMPDIR");
        // A null getenv result becomes nullopt so the unset case can be compared with c.mended.
        EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, c.mended);
    }
    expectElsewhereUntouched();
}

TEST_F(TempFileNameTest, RemovalTakesLinksAndLeavesWhatTheyPointTo) {
    std::optional<PrivateTemporaryFolder> folder(std::in_place, "kfm5-test-");
    const fs::path path = folder->Path();
    // Links at the top and two levels down, to a folder and to a file: removal must delete each
    // link itself and never descend through it.
    fs::create_directory_symlink(elsewhere_, path / "folder link");
    fs::create_symlink(elsewhere_ / "keep.txt", path / "file link");
    fs::create_directories(path / "1" / "2");
    fs::create_directory_symlink(elsewhere_, path / "1" / "2" / "deep link");
    folder.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    expectElsewhereUntouched();

    // A link given for removal goes itself.
    const fs::path link = temp_ / "link";
    fs::create_directory_symlink(elsewhere_, link);
    kfm::shell::RemoveWithoutFollowingLinks(link.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    expectElsewhereUntouched();
}

TEST_F(TempFileNameTest, AnOwnerOnlyFileIsMadeOnlyWhereNothingIs) {
    const fs::path file = temp_ / "picture.bmp";
    // ASSERT because the refusals below rely on this file existing.
    ASSERT_TRUE(kfm::shell::MakeOwnerOnlyFile(file.string()));
    EXPECT_EQ(modeOf(file), kOwnerOnlyFile);
    EXPECT_EQ(fs::file_size(file), 0u);

    // A file, a link to a file and a link to nothing are all refused, and nothing is written
    // through the links.
    const fs::path fileLink = temp_ / "file link.bmp";
    const fs::path danglingLink = temp_ / "dangling link.bmp";
    fs::create_symlink(elsewhere_ / "keep.txt", fileLink);
    // planted.bmp does not exist; a creation that followed the dangling link would make it, and
    // expectElsewhereUntouched would then count two entries.
    fs::create_symlink(elsewhere_ / "planted.bmp", danglingLink);
    for (const fs::path& taken : {file, fileLink, danglingLink}) {
        SCOPED_TRACE(taken.string());
        EXPECT_FALSE(kfm::shell::MakeOwnerOnlyFile(taken.string()));
    }
    // Refusing must leave each link as a link, not replace it with a file.
    EXPECT_TRUE(fs::is_symlink(fileLink));
    EXPECT_TRUE(fs::is_symlink(danglingLink));
    expectElsewhereUntouched();
}

} // namespace
