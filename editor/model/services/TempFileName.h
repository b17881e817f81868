#pragma once
// Unique temporary files of the program: "<prefix>XXXXXX.tmp" in the system's temporary folder
// (TMPDIR, or /tmp when TMPDIR names no folder, as the desktop's other programs do), or in a
// folder of the caller's. The file is created empty and stays until its owner deletes it.
//
// What other users of the machine must not read or replace goes into a private folder: made new
// under a name no one can guess, with only its owner's rights, and removed with its contents
// without following links.

#include <memory>
#include <string>

namespace kfm::shell {

// The temporary folder taken when TMPDIR names no folder.
inline constexpr char kFallbackTemporaryFolder[] = "/tmp";
// The temporary folder with a trailing "/".
std::string TemporaryFolder();
// Points TMPDIR at the fallback folder when it names no folder, so that Qt (its runtime folder)
// and the programs started from here make nothing under "/" either; a TMPDIR that is unset,
// empty or a folder stays. Called at start-up, before anything reads it.
void MendTemporaryFolderVariable();
// The new file's path, or empty when none could be made.
std::string MakeTemporaryFile(const std::string& prefix);
// The same in folder.
std::string MakeTemporaryFile(const std::string& prefix, const std::string& folder);
// Makes an empty file at path that only its owner may read and write. False when anything is
// there already, a link too, or the file cannot be made.
bool MakeOwnerOnlyFile(const std::string& path);

// A folder "<prefix>XXXXXX" of the program's own in the temporary folder (mode 0700), never one
// that was there before. It goes with everything in it when the object goes; links in it go
// themselves, what they point to stays.
class PrivateTemporaryFolder {
public:
    explicit PrivateTemporaryFolder(const std::string& prefix);
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    // The folder without a trailing "/"; empty when it could not be made.
    const std::string& Path() const { return path_; }
    // Makes the folder called name in it, only the owner's, and returns its path; empty when
    // anything is there already or it cannot be made.
    std::string MakeFolder(const std::string& name) const;

private:
    std::string path_;
};

// A new private folder, or null when none could be made.
std::unique_ptr<PrivateTemporaryFolder> MakePrivateTemporaryFolder(const std::string& prefix);

// Removes path with everything under it without following links (a link is removed itself).
void RemoveWithoutFollowingLinks(const std::string& path);

} // namespace kfm::shell
