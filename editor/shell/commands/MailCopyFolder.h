#pragma once
// The private folder of this process ("kfm5-mail-XXXXXX" in the temporary folder, only its
// owner's) for the copies of the animation that Send hands to the mail program. The mail program
// reads a copy after the command has ended, so each send keeps its copy in a folder of its own
// until the send fails or the owner goes (at the latest when the program ends), and then the copy
// goes with it.

#include <QString>

#include <memory>
#include <string>

#include "TempFileName.h"

namespace kfm::ui {

class MailCopyFolder {
public:
    MailCopyFolder() = default;
    // Removes the folder with every copy still in it.
    ~MailCopyFolder();
    MailCopyFolder(const MailCopyFolder&) = delete;
    MailCopyFolder& operator=(const MailCopyFolder&) = delete;

    // The path for a copy called name, in a new folder of its own; empty when no folder could be
    // made.
    std::string NewCopyPath(const QString& name);
    // Removes a copy made by NewCopyPath with its folder, and the process's folder when no other
    // copy is left in it.
    void Discard(const std::string& copyPath);

private:
    // The process's folder while it exists.
    std::unique_ptr<kfm::shell::PrivateTemporaryFolder> root_;
    int sends_ = 0;
};

} // namespace kfm::ui
