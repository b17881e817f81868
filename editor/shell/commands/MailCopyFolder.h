#pragma once
// The folder of this process (kfm5-mail-<pid> in the temporary folder) for the copies of the
// animation that Send hands to the mail program. The mail program reads a copy after the command
// has ended, so each send keeps its copy in a folder of its own until the send fails or the owner
// goes (at the latest when the program ends), and then the copy goes with it.

#include <QString>

#include <string>

namespace kfm::ui {

class MailCopyFolder {
public:
    MailCopyFolder() = default;
    // Removes the folder with every copy still in it.
    ~MailCopyFolder();
    MailCopyFolder(const MailCopyFolder&) = delete;
    MailCopyFolder& operator=(const MailCopyFolder&) = delete;

    // The path for a copy called name, in a new folder of its own.
    std::string NewCopyPath(const QString& name);
    // Removes a copy made by NewCopyPath with its folder, and the process's folder when no other
    // copy is left in it.
    void Discard(const std::string& copyPath);

private:
    QString root_; // the process's folder while it exists
    int sends_ = 0;
};

} // namespace kfm::ui
